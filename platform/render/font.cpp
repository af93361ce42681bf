/*
 * Loads a TrueType font, measures and wraps text, and lays it out as textured quads. layoutBlock
 * breaks the text into lines, measures and places each one, and hands it to layoutLine, which
 * takes its glyph images from an atlas baked on first use of a pixel size and then cached.
 * Measuring and drawing decode text with the same functions and use the same advances, which is
 * what makes alignment come out right.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>

// stb_truetype is compiled here with internal linkage; the interface library's atlas uses the
// system's own stb objects, which must not meet a second global definition.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace quelmo::render {

// `info` holds a pointer into `bytes`, so the bytes must not be changed or reallocated after the
// font is initialised, and both must live equally long.
struct Font::Face {
  std::vector<uint8_t> bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;  // font units
  float scaleFor(float pixelSize) const { return stbtt_ScaleForPixelHeight(&info, pixelSize); }
};

namespace {

// Atomic, so fonts loaded on different threads still get different ids.
std::atomic<uint64_t> nextFontId{1};

// Characters outside the baked range, including the 0xFFFD of broken UTF-8, are shown as '?'.
int glyphSlot(uint32_t codepoint) {
  if (codepoint < uint32_t(Font::kFirstCodepoint) ||
      codepoint >= uint32_t(Font::kFirstCodepoint + Font::kGlyphCount)) {
    return '?' - Font::kFirstCodepoint;
  }
  return int(codepoint) - Font::kFirstCodepoint;
}

}  // namespace

// Decodes one UTF-8 character and moves `pos` past it. `pos` must be inside the text on entry; at
// least one byte is always consumed, so callers' loops end even on broken input. Example: E2 82 AC
// has two extra bytes; the lead gives 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, the
// euro sign.
uint32_t nextCodepoint(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(pos++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  // Lead bytes from 0xF8 up fall into the 0xE0 case above with two extra bytes, so they need their
  // own test.
  if (extra < 0 || lead >= 0xF8) return 0xFFFD;
  uint32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed and is read as the start of the next character: E2 41
    // gives 0xFFFD and then 'A'.
    if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(pos++) & 0x3F);
  }
  return cp;
}

// Defined in this source because destroying face_ needs the complete Face type.
Font::~Font() = default;

// Returns null on failure, with the reason in `error` if the caller passed one.
std::shared_ptr<Font> Font::load(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open font file " + path.string();
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  face->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  int offset = stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
  if (face->bytes.size() < 12 || offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset)) {
    if (error) *error = path.string() + " is not a TrueType font";
    return nullptr;
  }
  stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
  std::shared_ptr<Font> font(new Font());
  font->face_ = std::move(face);
  font->path_ = path;
  font->id_ = nextFontId++;
  return font;
}

// Returns the first candidate that exists, or an empty path. The error_code overload keeps an
// unreadable directory from throwing.
std::filesystem::path Font::defaultPath() {
  for (const char* candidate :
       {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf"}) {
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  return {};
}

float Font::ascent(float pixelSize) const {
  return float(face_->ascent) * face_->scaleFor(pixelSize);
}
float Font::descent(float pixelSize) const {
  return float(face_->descent) * face_->scaleFor(pixelSize);
}
// Descent is negative, below the baseline, so subtracting it adds its depth. With ascent 1900,
// descent -500 and no gap, the 2400 units at pixel size 24 scale by 0.01 to a line height of 24.
float Font::lineHeight(float pixelSize) const {
  return float(face_->ascent - face_->descent + face_->lineGap) * face_->scaleFor(pixelSize);
}

float Font::lineWidth(std::string_view text, float pixelSize) const {
  const float scale = face_->scaleFor(pixelSize);
  float width = 0.0f;
  for (size_t pos = 0; pos < text.size();) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face_->info, glyphSlot(nextCodepoint(text, pos)) + kFirstCodepoint, &advance,
                               &bearing);
    width += float(advance) * scale;
  }
  return width;
}

// Splits at newlines, then fills each line with as many words as fit. A word wider than wrapWidth
// stays whole on its own line, and a width of 0 or less turns wrapping off. Empty text gives one
// empty line. Example: with words 20 wide, spaces 5 and a limit of 50, "aa bb cc" becomes "aa bb"
// (45) and "cc".
std::vector<std::string> Font::breakLines(std::string_view text, float pixelSize, float wrapWidth) const {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view paragraph =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (wrapWidth <= 0.0f || lineWidth(paragraph, pixelSize) <= wrapWidth) {
      lines.emplace_back(paragraph);
    } else {
      std::string line;
      size_t wordStart = 0;
      // Uses <= so that a trailing space still yields its last, empty word; after the final word
      // wordStart is size + 1 and the loop ends.
      while (wordStart <= paragraph.size()) {
        size_t wordEnd = paragraph.find(' ', wordStart);
        if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
        std::string_view word = paragraph.substr(wordStart, wordEnd - wordStart);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (!line.empty() && lineWidth(candidate, pixelSize) > wrapWidth) {
          lines.push_back(line);
          line = std::string(word);
        } else {
          line = std::move(candidate);
        }
        wordStart = wordEnd + 1;
      }
      lines.push_back(line);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Returns the atlas for a size, baking it if needed. Each atlas is held by pointer, so references
// handed out earlier stay valid when other sizes are added.
const Font::Atlas& Font::atlas(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 4, 200);
  auto found = atlases_.find(pixelSize);
  if (found != atlases_.end()) return *found->second;
  auto atlas = std::make_unique<Atlas>();
  atlas->pixelSize = pixelSize;
  std::array<stbtt_bakedchar, kGlyphCount> baked{};
  std::vector<uint8_t> coverage;
  int size = 128;
  // Grow the square until every glyph fits; the result is negative while some do not.
  for (;; size *= 2) {
    coverage.assign(size_t(size) * size_t(size), 0);
    int rows = stbtt_BakeFontBitmap(face_->bytes.data(), 0, float(pixelSize), coverage.data(), size, size,
                                    kFirstCodepoint, kGlyphCount, baked.data());
    if (rows > 0 || size >= 4096) break;
  }
  atlas->image = Image(size, size, 0xFFFFFF00u);
  // Coverage goes into each pixel's fourth byte, its alpha, and the colour bytes are left alone.
  for (size_t i = 0; i < coverage.size(); ++i) atlas->image.rgba[i * 4 + 3] = coverage[i];
  for (size_t g = 0; g < size_t(kGlyphCount); ++g) {
    const stbtt_bakedchar& b = baked[g];
    atlas->glyphs[g] = BakedGlyph{glm::vec2(b.x0, b.y0), glm::vec2(b.x1, b.y1), glm::vec2(b.xoff, b.yoff)};
  }
  return *atlases_.emplace(pixelSize, std::move(atlas)).first->second;
}

// Appends one quad per visible glyph, with `origin` as the start of the baseline in y-up space.
void Font::layoutLine(std::string_view text, float pixelSize, glm::vec2 origin, std::vector<GlyphQuad>& out) {
  const Atlas& baked = atlas(int(std::lround(pixelSize)));
  // Makes up for rounding and for the atlas size limits: 16.4 uses the 16 pixel atlas at 1.025,
  // and 400 uses the 200 pixel one at 2.
  const float bakedScale = pixelSize / float(baked.pixelSize);
  const float scale = face_->scaleFor(pixelSize);
  const glm::vec2 atlasSize(float(baked.image.width), float(baked.image.height));
  float pen = origin.x;
  for (size_t pos = 0; pos < text.size();) {
    int slot = glyphSlot(nextCodepoint(text, pos));
    const BakedGlyph& g = baked.glyphs[size_t(slot)];
    glm::vec2 extent = (g.atlasMax - g.atlasMin) * bakedScale;
    // Blank glyphs such as the space make no quad but still move the pen below.
    if (extent.x > 0.0f && extent.y > 0.0f) {
      float left = pen + g.offset.x * bakedScale;
      // The baked offset counts downwards from the baseline, hence the minus: baseline 100, offset
      // -12 and height 12 put the quad between 100 and 112.
      float top = origin.y - g.offset.y * bakedScale;
      out.push_back(GlyphQuad{glm::vec2(left, top - extent.y), glm::vec2(left + extent.x, top),
                              g.atlasMin / atlasSize, g.atlasMax / atlasSize});
    }
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face_->info, slot + kFirstCodepoint, &advance, &bearing);
    pen += float(advance) * scale;
  }
}

void Font::layoutBlock(std::string_view text, float pixelSize, glm::vec4 rect, TextAnchor anchor, bool wrap,
                       std::vector<GlyphQuad>& out) {
  const std::vector<std::string> lines = breakLines(text, pixelSize, wrap ? rect.z : 0.0f);
  const float lh = lineHeight(pixelSize);
  const float blockHeight = lh * float(lines.size());
  // Relies on TextAnchor listing its values in rows of three, top to bottom and left to right:
  // value 5 is column 2, row 1, the middle right.
  const int column = int(anchor) % 3;
  const int row = int(anchor) / 3;
  // Top of the block in y-up space.
  float top = row == 0   ? rect.y + rect.w
              : row == 1 ? rect.y + (rect.w + blockHeight) * 0.5f
                         : rect.y + blockHeight;
  // For a middle row, a block 40 high in a rectangle 100 high starts at 70 and ends at 30. Text
  // larger than the rectangle runs over its edges, as nothing is clipped here.
  for (size_t i = 0; i < lines.size(); ++i) {
    float width = lineWidth(lines[i], pixelSize);
    float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.z - width) * 0.5f : rect.x + rect.z - width;
    float baseline = top - float(i) * lh - ascent(pixelSize);
    // Whole-pixel positions keep the baked glyphs from being blurred between pixels.
    layoutLine(lines[i], pixelSize, glm::vec2(std::round(x), std::round(baseline)), out);
  }
}

}  // namespace quelmo::render
