/*
 * Turns a camera's pose and lens settings into GL view and projection matrices, and converts
 * points between world space and screen pixels. The functions keep no state and build on each
 * other: pixelViewport gives the pixel rectangle and aspect ratio, viewRectAt the visible extent,
 * and the point conversions combine these with the matrices. A picking ray is made from two
 * unprojected points.
 */
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace quelmo::render {
namespace {

// The camera frame without scale: axes normalised, translation kept.
glm::mat4 rigidFrame(const glm::mat4& world) {
  glm::mat4 m(1.0f);
  for (int i = 0; i < 3; ++i) {
    glm::vec3 axis(world[i]);
    float len = glm::length(axis);
    // A zero-length axis is replaced by the matching unit axis, since dividing by its length would
    // give NaN.
    m[i] = glm::vec4(len > 0.0f ? axis / len : glm::vec3(i == 0, i == 1, i == 2), 0.0f);
  }
  m[3] = world[3];
  return m;
}

}  // namespace

glm::mat4 viewMatrix(const Camera& camera) {
  const glm::mat4 mirrorZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
  return mirrorZ * glm::inverse(rigidFrame(camera.world));
}

Rect pixelViewport(const Camera& camera, glm::vec2 screenSize) {
  const Rect& v = camera.viewport;
  // The edges are clamped, not the size: x = -0.25 with width 0.5 becomes 0 to 0.25, which is 200
  // pixels of an 800 pixel screen.
  float x0 = std::clamp(v.x, 0.0f, 1.0f), y0 = std::clamp(v.y, 0.0f, 1.0f);
  float x1 = std::clamp(v.x + v.width, 0.0f, 1.0f), y1 = std::clamp(v.y + v.height, 0.0f, 1.0f);
  return Rect{x0 * screenSize.x, y0 * screenSize.y, std::max(x1 - x0, 0.0f) * screenSize.x,
              std::max(y1 - y0, 0.0f) * screenSize.y};
}

Rect viewRectAt(const Camera& camera, glm::vec2 screenSize, float distance) {
  Rect vp = pixelViewport(camera, screenSize);
  float aspect = vp.height > 0.0f ? vp.width / vp.height : 1.0f;
  switch (camera.projection) {
    case Projection::Orthographic: {
      float h = std::max(camera.orthographicSize, 1e-4f), w = h * aspect;
      return Rect{-w, -h, 2.0f * w, 2.0f * h};
    }
    case Projection::Screen:
      // At least one pixel each way, so the orthographic matrix never divides by a zero width or
      // height.
      return Rect{0.0f, 0.0f, std::max(vp.width, 1.0f), std::max(vp.height, 1.0f)};
    case Projection::Perspective:
      break;
  }
  // Half the height seen at this distance: 90 degrees at distance 2 gives tan(45°) * 2 = 2. The
  // clamp keeps the half angle below 90 degrees, where the tangent has no finite value.
  float h = distance * std::tan(glm::radians(std::clamp(camera.fieldOfView, 0.01f, 179.0f)) * 0.5f);
  float w = h * aspect;
  return Rect{-w, -h, 2.0f * w, 2.0f * h};
}

glm::mat4 projectionMatrix(const Camera& camera, glm::vec2 screenSize) {
  Rect vp = pixelViewport(camera, screenSize);
  float aspect = vp.height > 0.0f ? vp.width / vp.height : 1.0f;
  float nearClip = std::max(camera.nearClip, 1e-4f);
  // The far plane is kept beyond the near one, or the depth range would be empty or reversed: near
  // 0.3 with far 0.1 uses 0.3003.
  float farClip = std::max(camera.farClip, nearClip * 1.001f);
  if (camera.projection != Projection::Perspective) {
    Rect r = viewRectAt(camera, screenSize, nearClip);
    return glm::ortho(r.x, r.x + r.width, r.y, r.y + r.height, nearClip, farClip);
  }
  float fov = std::clamp(camera.fieldOfView, 0.01f, 179.0f);
  return glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
}

glm::vec3 worldToScreenPoint(const Camera& camera, glm::vec2 screenSize, glm::vec3 world) {
  Rect vp = pixelViewport(camera, screenSize);
  glm::vec4 eye = viewMatrix(camera) * glm::vec4(world, 1.0f);
  glm::vec4 clip = projectionMatrix(camera, screenSize) * eye;
  // A point with w = 0 has no projection and is put at the viewport's centre.
  glm::vec2 ndc = clip.w != 0.0f ? glm::vec2(clip) / clip.w : glm::vec2(0.0f);
  return glm::vec3(vp.x + (ndc.x * 0.5f + 0.5f) * vp.width, vp.y + (ndc.y * 0.5f + 0.5f) * vp.height, -eye.z);
}

glm::vec3 screenToWorldPoint(const Camera& camera, glm::vec2 screenSize, glm::vec3 screen) {
  Rect vp = pixelViewport(camera, screenSize);
  glm::vec2 ndc((screen.x - vp.x) / std::max(vp.width, 1e-6f) * 2.0f - 1.0f,
                (screen.y - vp.y) / std::max(vp.height, 1e-6f) * 2.0f - 1.0f);
  float z = screen.z;
  glm::vec4 eye(0.0f, 0.0f, -z, 1.0f);
  if (camera.projection == Projection::Perspective) {
    // The eye-space point at distance z on the ray through the pixel: x = ndc.x * z / P00, y likewise.
    glm::mat4 proj = projectionMatrix(camera, screenSize);
    eye.x = ndc.x * z / proj[0][0];
    eye.y = ndc.y * z / proj[1][1];
  } else {
    // Parallel rays: the pixel's place in the view rectangle, whatever the distance.
    Rect r = viewRectAt(camera, screenSize, z);
    eye.x = r.x + (ndc.x * 0.5f + 0.5f) * r.width;
    eye.y = r.y + (ndc.y * 0.5f + 0.5f) * r.height;
  }
  return glm::vec3(glm::inverse(viewMatrix(camera)) * eye);
}

// Two points on the same pixel, one unit apart in depth, give the direction. This suits every
// projection: the points spread apart in perspective and run parallel otherwise.
Ray screenPointToRay(const Camera& camera, glm::vec2 screenSize, glm::vec2 screen) {
  float nearClip = std::max(camera.nearClip, 1e-4f);
  glm::vec3 a = screenToWorldPoint(camera, screenSize, glm::vec3(screen, nearClip));
  glm::vec3 b = screenToWorldPoint(camera, screenSize, glm::vec3(screen, nearClip + 1.0f));
  return Ray{a, glm::normalize(b - a)};
}

}  // namespace quelmo::render
