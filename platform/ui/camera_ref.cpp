/*
 * Finds the active main camera by tag and type name, writes component fields by name, and converts
 * camera references to and from JSON and Value.
 */
#include "platform/ui/camera_ref.h"

#include <stdexcept>

namespace quelmo {
namespace ui {

Component* mainCamera(Engine& engine) {
  // A tagged object whose camera is absent or disabled is passed over, so a later tagged object
  // can still supply the camera.
  for (SceneObject* o : engine.findAllWithTag(kMainCameraTag)) {
    Component* c = o->getComponent(kCameraTypeName);
    if (c && c->enabled()) return c;
  }
  return nullptr;
}

void setFieldByName(Component& component, const std::string& field, const Value& value) {
  const FieldInfo* f = component.typeInfo().findField(field);
  if (!f) throw std::runtime_error(component.typeName() + " has no field " + field);
  if (!f->set(component, value))
    throw std::runtime_error(component.typeName() + "." + field + " does not take " +
                             valueTypeName(value.type()));
}

}  // namespace ui

bool FieldTraits<ui::CameraRef>::fromJson(const nlohmann::json& j, ui::CameraRef& out, LoadContext& ctx,
                                          std::string& error) {
  std::string path;
  if (!parseReferencePath(j, path, error)) return false;
  // Clearing first means an empty path, which is valid, leaves no camera behind.
  out = ui::CameraRef();
  if (path.empty()) return true;
  // The callback keeps this address and fills the field later, so the CameraRef must not move
  // before references are resolved.
  ui::CameraRef* field = &out;
  ctx.deferReference(path, ui::kCameraTypeName, [field](SceneObject& o) {
    Component* c = o.getComponent(ui::kCameraTypeName);
    field->camera = Ref<Component>(c);
    return c != nullptr;
  });
  return true;
}

Value FieldTraits<ui::CameraRef>::toValue(const ui::CameraRef& v) {
  Component* c = v.get();
  // The value carries the camera's scene object, not the component; fromValue looks the component
  // up again.
  return c ? Value(&c->object()) : Value(Ref<SceneObject>());
}

bool FieldTraits<ui::CameraRef>::fromValue(const Value& v, ui::CameraRef& out) {
  if (v.isNone()) {
    out = ui::CameraRef();
    return true;
  }
  auto o = v.asObject();
  if (!o) return false;
  SceneObject* so = o->get();
  out.camera = Ref<Component>(so ? so->getComponent(ui::kCameraTypeName) : nullptr);
  return true;
}

}  // namespace quelmo
