#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace quelmo::render {

// A rectangle (x, y, width, height); for a viewport in 0..1 of the screen with the origin at the bottom left.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool contains(glm::vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  auto operator<=>(const Rect&) const = default;
};

enum class ClearMode {
  Color,      // colour and depth
  DepthOnly,  // draws over what earlier cameras drew
  Nothing,
};

enum class Projection {
  Perspective,   // `fieldOfView` wide
  Orthographic,  // `orthographicSize` is half the view's height in world units, centred on the camera
  // Orthographic in pixels: camera-local (x, y) is the pixel from the viewport's bottom left, so a
  // camera at the origin looking along +z sees the world in screen pixels (the interface's space).
  Screen,
};

// A camera as the renderer sees it for one frame. Its frame is the camera object's world
// matrix in the world convention: x right, y up, looking along +z. Scale in it is ignored.
struct Camera {
  glm::mat4 world{1.0f};
  Projection projection = Projection::Perspective;
  float fieldOfView = 60.0f;      // vertical, degrees (perspective)
  float orthographicSize = 5.0f;  // half the view's height in world units (orthographic)
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  float depth = 0.0f;                     // cameras draw in rising depth; the highest lands on top
  Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};  // normalised, bottom left origin
  ClearMode clear = ClearMode::Color;
  glm::vec4 clearColor{0.19f, 0.30f, 0.47f, 1.0f};
  uint32_t cullingMask = ~0u;  // draws the items whose layer bit is in it
  bool active = true;
};

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

// World to view space of GL (right-handed, looking along -z); mirrors z, so it also flips the winding.
glm::mat4 viewMatrix(const Camera& camera);
// GL clip space for a screen of `screenSize` pixels (the viewport's own aspect ratio is used).
glm::mat4 projectionMatrix(const Camera& camera, glm::vec2 screenSize);
// The camera's viewport in pixels (x, y from the bottom left).
Rect pixelViewport(const Camera& camera, glm::vec2 screenSize);

// What the view spans in camera space (x right, y up) at `distance` in front of the camera.
Rect viewRectAt(const Camera& camera, glm::vec2 screenSize, float distance);

// Screen points are pixels from the bottom left; z is the distance in front of the camera, in world units.
glm::vec3 worldToScreenPoint(const Camera& camera, glm::vec2 screenSize, glm::vec3 world);
glm::vec3 screenToWorldPoint(const Camera& camera, glm::vec2 screenSize, glm::vec3 screen);
// The ray from the camera through a screen point (pixels from the bottom left), starting on the near plane.
Ray screenPointToRay(const Camera& camera, glm::vec2 screenSize, glm::vec2 screen);

}  // namespace quelmo::render
