#pragma once

#include "platform/render/image.h"
#include "platform/render/text_anchor.h"

#include <glm/glm.hpp>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::render {

// One glyph to draw, in a y-up space (the pen's baseline at y = 0 of its line), and where it lies in
// the font's atlas (uv, y down, as the atlas image is stored).
struct GlyphQuad {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 uvMin{0.0f};
  glm::vec2 uvMax{0.0f};
};

// A TrueType font read with stb_truetype. Sizes are pixel heights from the lowest descender to the
// highest ascender. Text is UTF-8; code points outside Latin-1 (U+0020..U+00FF) draw as '?'.
// Metrics need no GPU; atlases are baked on the CPU on first use per pixel size and uploaded by
// whoever draws them (see OverlayBatch).
class Font {
 public:
  static constexpr int kFirstCodepoint = 32;
  static constexpr int kGlyphCount = 224;  // U+0020..U+00FF

  struct BakedGlyph {
    glm::vec2 atlasMin{0.0f}, atlasMax{0.0f};  // pixels in the atlas
    glm::vec2 offset{0.0f};                    // from the pen to the glyph box's top left, y down
  };
  struct Atlas {
    int pixelSize = 0;
    Image image;  // white with coverage in alpha
    std::array<BakedGlyph, kGlyphCount> glyphs{};
  };

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Reads a .ttf file; nothing (and the reason in `error`) when it is missing or not a font.
  [[nodiscard]] static std::shared_ptr<Font> load(const std::filesystem::path& path,
                                                  std::string* error = nullptr);
  // The font the game ships with: DejaVu Sans from the fonts-dejavu-core package.
  static std::filesystem::path defaultPath();

  // Distinct for every loaded font; keys caches of uploaded atlases.
  uint64_t id() const { return id_; }
  const std::filesystem::path& path() const { return path_; }

  float ascent(float pixelSize) const;
  float descent(float pixelSize) const;  // negative: below the baseline
  float lineHeight(float pixelSize) const;
  // Width of `text` as one line (line breaks are not interpreted).
  float lineWidth(std::string_view text, float pixelSize) const;

  // Splits `text` into lines at '\n' and, when `wrapWidth` > 0, between words so that no line is wider
  // than `wrapWidth` (a single word wider than that stays whole on its own line).
  std::vector<std::string> breakLines(std::string_view text, float pixelSize, float wrapWidth) const;

  // Glyph quads of one line with the pen starting at `origin` (y up) on the baseline. Appends to `out`.
  void layoutLine(std::string_view text, float pixelSize, glm::vec2 origin, std::vector<GlyphQuad>& out);
  // Glyph quads of a text block placed in the rectangle (x, y = bottom left, y up) by `anchor`.
  void layoutBlock(std::string_view text, float pixelSize, glm::vec4 rect, TextAnchor anchor, bool wrap,
                   std::vector<GlyphQuad>& out);

  // The atlas for a pixel size (rounded, clamped to 4..200), baked on first use.
  const Atlas& atlas(int pixelSize);

 private:
  struct Face;
  Font() = default;
  std::unique_ptr<Face> face_;
  std::filesystem::path path_;
  uint64_t id_ = 0;
  std::map<int, std::unique_ptr<Atlas>> atlases_;
};

// Decodes the next UTF-8 code point at `pos` and advances it; malformed bytes give U+FFFD.
uint32_t nextCodepoint(std::string_view text, size_t& pos);

}  // namespace quelmo::render
