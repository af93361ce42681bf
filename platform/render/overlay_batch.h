#pragma once

#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/handles.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace quelmo::render {

class Renderer;

// 2D drawing over the 3D scene for retained widgets. Space: screen pixels, origin at the bottom left,
// y up. Each shape is given in its widget's local space with the widget's full 3D transform (local to
// screen pixels); the projection is orthographic, so a rotation about x or y foreshortens the shape.
// Shapes draw in the order they are added, each over the earlier ones (no depth test).
class OverlayBatch {
 public:
  struct Vertex2D {
    glm::vec2 position{0.0f};  // screen pixels
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
  };
  // A run of vertices (6 per quad) drawn with one texture (none: plain colour).
  struct Segment {
    TextureId texture{};
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
  };

  explicit OverlayBatch(Renderer& renderer) : renderer_(renderer) {}

  // `rect` in local units (x, y = its bottom left corner); `uv` in the texture, (0, 0) its bottom left.
  void quad(const glm::mat4& transform, const Rect& rect, glm::vec4 color, TextureId texture = {},
            const Rect& uv = Rect{0.0f, 0.0f, 1.0f, 1.0f});
  // Text placed inside `rect` (local units) by `anchor`, wrapped to its width when `wrap` is set.
  void text(const glm::mat4& transform, const Rect& rect, std::string_view text, Font& font, float pixelSize,
            glm::vec4 color, TextAnchor anchor = TextAnchor::UpperLeft, bool wrap = false);

  void clear();
  bool empty() const { return vertices_.empty(); }
  size_t quadCount() const { return vertices_.size() / 6; }
  std::span<const Vertex2D> vertices() const { return vertices_; }
  std::span<const Segment> segments() const { return segments_; }

 private:
  void addQuad(const glm::mat4& transform, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
               glm::vec4 color, TextureId texture);
  TextureId atlasTexture(Font& font, int pixelSize);

  Renderer& renderer_;
  std::vector<Vertex2D> vertices_;
  std::vector<Segment> segments_;
  std::vector<GlyphQuad> glyphs_;
  std::map<std::pair<uint64_t, int>, TextureId> atlases_;  // (font id, pixel size) -> uploaded atlas
};

}  // namespace quelmo::render
