/*
 * Reads a reference in two stages: its shape and type name are checked at once, while the
 * component is fetched in a callback handed to the load context.
 */
#include "helicopter/behaviour_ref.h"

#include "platform/core/engine.h"

namespace quelmo {

bool FieldTraits<TarnHeliproject::BehaviourRef>::fromJson(const nlohmann::json& j,
                                                          TarnHeliproject::BehaviourRef& out,
                                                          LoadContext& ctx, std::string& error) {
  out.target.reset();
  if (j.is_null()) return true;
  if (!j.is_object() || j.size() != 2 || !j.contains("ref") || !j["ref"].is_string() || !j.contains("type") ||
      !j["type"].is_string()) {
    error = "expected a behaviour reference {\"ref\": \"Object/Path\", \"type\": \"BehaviourType\"} or null";
    return false;
  }
  std::string type = j["type"].get<std::string>();
  if (!ctx.engine().registry().find(type)) {
    error = "unknown behaviour type \"" + type + "\"";
    return false;
  }
  // The callback holds the address of this field, so the field must stay in place until the
  // reference is resolved. The type name is captured by copy because the local string ends with
  // this call.
  Ref<Component>* field = &out.target;
  ctx.deferReference(j["ref"].get<std::string>(), type, [field, type](SceneObject& o) {
    Component* c = o.getComponent(type);
    *field = Ref<Component>(c);
    return c != nullptr;
  });
  return true;
}

}  // namespace quelmo
