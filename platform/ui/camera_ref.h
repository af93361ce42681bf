#pragma once

// Cameras as the interface's behaviours see them. The camera component belongs to the render binding;
// the interface reaches it by its registered type name, so this folder does not depend on that binding.
//
//   CameraRef: a field holding a camera component; content writes {"ref": "Main Camera"} (or null), and
//   loading checks that the object carries a "Camera" component.

#include <string>

#include "platform/core/engine.h"
#include "platform/core/field_traits.h"

namespace quelmo {

namespace ui {

inline constexpr const char* kCameraTypeName = "Camera";
// The tag by which a scene marks its main camera.
inline constexpr const char* kMainCameraTag = "MainCamera";

struct CameraRef {
  Ref<Component> camera;

  Component* get() const { return camera.get(); }
  explicit operator bool() const { return camera.get() != nullptr; }
  // The camera's scene object; throws EmptyReference when there is none.
  SceneObject& object() const { return camera->object(); }
};

// The scene's main camera: the camera component of the first active object tagged "MainCamera", else
// null.
Component* mainCamera(Engine& engine);

// Where a screen point (pixels from the bottom left; z the depth) lands in the world of the interface.
// Canvases draw in screen space with pixel units, origin bottom left, y up, so for the interface camera
// the conversion at depth 0 is the identity: a panel moved to the result sits under the pointer.
inline Vec3 screenToInterfacePoint(Vec3 screen) {
  return screen;
}

// Writes a field of a component by name (for types known only by name). Throws std::runtime_error
// naming the type and the field when the field is missing or does not take the value.
void setFieldByName(Component& component, const std::string& field, const Value& value);

}  // namespace ui

template <>
struct FieldTraits<ui::CameraRef> {
  static std::string typeName() { return "camera reference"; }
  static bool fromJson(const nlohmann::json& j, ui::CameraRef& out, LoadContext& ctx, std::string& error);
  static Value toValue(const ui::CameraRef& v);
  static bool fromValue(const Value& v, ui::CameraRef& out);
};

}  // namespace quelmo
