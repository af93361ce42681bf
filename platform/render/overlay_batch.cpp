/*
 * Collects 2D quads and text as one vertex list, cut into segments by texture. Shapes and glyphs
 * both end in addQuad, which transforms the corners to screen pixels at once, so later stages need
 * no matrices. Font atlases are uploaded on first use and remembered for later text.
 */
#include "platform/render/overlay_batch.h"

#include "platform/render/renderer.h"

#include <cmath>

namespace quelmo::render {

void OverlayBatch::addQuad(const glm::mat4& transform, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
                           glm::vec2 uvMax, glm::vec4 color, TextureId texture) {
  // Only a change of texture from the previous quad starts a segment. Textures A, B, A give three
  // segments, as merging the two A runs would change what covers what.
  if (segments_.empty() || segments_.back().texture != texture) {
    segments_.push_back(Segment{texture, static_cast<uint32_t>(vertices_.size()), 0});
  }
  auto corner = [&](float x, float y, float u, float v) {
    // Only x and y are kept, without a divide by w, so the transform is expected to be affine.
    glm::vec4 p = transform * glm::vec4(x, y, 0.0f, 1.0f);
    return Vertex2D{glm::vec2(p), glm::vec2(u, v), color};
  };
  Vertex2D a = corner(min.x, min.y, uvMin.x, uvMin.y);
  Vertex2D b = corner(max.x, min.y, uvMax.x, uvMin.y);
  Vertex2D c = corner(max.x, max.y, uvMax.x, uvMax.y);
  Vertex2D d = corner(min.x, max.y, uvMin.x, uvMax.y);
  // Two triangles without an index list; quadCount() relies on exactly six vertices per quad.
  vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
  segments_.back().vertexCount += 6;
}

void OverlayBatch::quad(const glm::mat4& transform, const Rect& rect, glm::vec4 color, TextureId texture,
                        const Rect& uv) {
  if (rect.width == 0.0f || rect.height == 0.0f) return;
  addQuad(transform, glm::vec2(rect.x, rect.y), glm::vec2(rect.x + rect.width, rect.y + rect.height),
          glm::vec2(uv.x, uv.y), glm::vec2(uv.x + uv.width, uv.y + uv.height), color, texture);
}

TextureId OverlayBatch::atlasTexture(Font& font, int pixelSize) {
  const Font::Atlas& atlas = font.atlas(pixelSize);
  // Keyed by the size the atlas reports, not the one requested, so requests answered with the same
  // size share one upload.
  auto key = std::make_pair(font.id(), atlas.pixelSize);
  auto found = atlases_.find(key);
  // The renderer may have destroyed the texture since, in which case it is uploaded again and the
  // stale entry overwritten.
  if (found != atlases_.end() && renderer_.alive(found->second)) return found->second;
  TextureSettings settings;
  settings.name = "font atlas " + font.path().filename().string() + " " + std::to_string(atlas.pixelSize);
  settings.repeat = false;
  settings.mipmaps = false;
  TextureId id = renderer_.createTexture(atlas.image, settings);
  atlases_[key] = id;
  return id;
}

void OverlayBatch::text(const glm::mat4& transform, const Rect& rect, std::string_view text, Font& font,
                        float pixelSize, glm::vec4 color, TextAnchor anchor, bool wrap) {
  if (text.empty() || pixelSize <= 0.0f) return;
  // A member used as scratch space, so its storage is reused between calls.
  glyphs_.clear();
  font.layoutBlock(text, pixelSize, glm::vec4(rect.x, rect.y, rect.width, rect.height), anchor, wrap,
                   glyphs_);
  // Atlases come in whole pixel sizes while the layout used the exact one: 17.6 is laid out as
  // 17.6 and drawn from the atlas requested at 18.
  TextureId atlas = atlasTexture(font, int(std::lround(pixelSize)));
  for (const GlyphQuad& g : glyphs_) {
    // Atlas uv runs down the image; textures are stored bottom row first.
    addQuad(transform, g.min, g.max, glm::vec2(g.uvMin.x, 1.0f - g.uvMax.y),
            glm::vec2(g.uvMax.x, 1.0f - g.uvMin.y), color, atlas);
  }
}

// Leaves the atlas map alone, so uploaded fonts survive from one batch to the next.
void OverlayBatch::clear() {
  vertices_.clear();
  segments_.clear();
}

}  // namespace quelmo::render
