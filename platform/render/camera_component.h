#pragma once

// A camera on a scene object: it looks along the object's +z with its y up. Every enabled
// camera on an active object draws, in rising `depth`, into its viewport; the scene's main camera is the
// one whose object is tagged "MainCamera", else the active camera with the highest depth (see
// RenderSystem::mainCamera). In content:
//   {"type": "Camera", "fields": {"fieldOfView": 50, "farClipPlane": 350, "clearColor": "#7fa8d8",
//    "viewportRect": [0, 0, 0.5, 1], "depth": 1, "clearMode": "depth"}}
// Screen points are pixels of the engine's screen with the origin at the bottom left (as the mouse
// position); their z is the distance in front of the camera in world units. A "screen" projection
// camera at the origin looking along +z is the interface's camera: its world is screen pixels, so
// screenToWorldPoint at depth 0 lands on the canvas under the pointer.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/render/camera.h"

namespace quelmo {

class RenderSystem;

// Viewport rectangles: [x, y, width, height] or {"x", "y", "width", "height"}, normalised.
template <>
struct FieldTraits<render::Rect> {
  static std::string typeName() { return "rectangle"; }
  static bool fromJson(const nlohmann::json& j, render::Rect& out, LoadContext& ctx, std::string& error);
  static Value toValue(const render::Rect& v);  // "(x, y, w, h)" text, for watches
  static bool fromValue(const Value&, render::Rect&) { return false; }
};

// "color" (colour and depth), "depth" (draws over earlier cameras) or "nothing".
template <>
struct FieldTraits<render::ClearMode> {
  static std::string typeName() { return "clear mode"; }
  static bool fromJson(const nlohmann::json& j, render::ClearMode& out, LoadContext& ctx, std::string& error);
  static Value toValue(render::ClearMode v);
  static bool fromValue(const Value& v, render::ClearMode& out);
};

// "perspective", "orthographic" or "screen".
template <>
struct FieldTraits<render::Projection> {
  static std::string typeName() { return "projection"; }
  static bool fromJson(const nlohmann::json& j, render::Projection& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(render::Projection v);
  static bool fromValue(const Value& v, render::Projection& out);
};

class Camera : public Component {
 public:
  static constexpr const char* kTypeName = "Camera";
  static void reflect(TypeBuilder<Camera>& t);

  // --- fields (content names) ---
  render::Projection projection = render::Projection::Perspective;
  float fieldOfView = 60.0f;      // vertical, degrees (perspective)
  float orthographicSize = 5.0f;  // half the view's height in world units (orthographic)
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;  // draw order; the highest lands on top
  Color clearColor{0.19f, 0.30f, 0.47f, 1.0f};
  render::ClearMode clearMode = render::ClearMode::Color;
  render::Rect viewportRect{0.0f, 0.0f, 1.0f, 1.0f};  // normalised, origin bottom left

  // The active flag is the component's enabled flag (setEnabled); drawing also needs an active object.
  bool drawing() const { return isActiveAndEnabled() && !object().destroyPending(); }

  // The camera as the renderer takes it, from the object's current pose (scale ignored).
  render::Camera frame() const;
  // The engine's screen in pixels (the window's drawable size, or the configured headless size).
  Vec2 screenSize() const;
  // The viewport in pixels, origin bottom left.
  render::Rect pixelRect() const;

  Vec3 worldToScreenPoint(Vec3 world) const;
  Vec3 screenToWorldPoint(Vec3 screenPixelsBottomLeftWithDepth) const;
  // The ray from the near plane through a screen point; a Vec3's z is ignored.
  render::Ray screenPointToRay(Vec2 screen) const;
  render::Ray screenPointToRay(Vec3 screen) const { return screenPointToRay(Vec2(screen)); }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;
  size_t slot_ = 0;
};

}  // namespace quelmo
