#pragma once

// A reference to one behaviour of an object in the same content file, by the object's path and the
// behaviour's type name, for fields that list behaviours of several types:
//   "listToDeactivateOnRemotePlayer": [{"ref": "Heli", "type": "KXHeliWeapons"}, {"ref": "Heli/Gun", "type":
//   "KXMachineGun"}]
// An unknown type name, or an object without a component of that type, is a content problem.

#include <string>

#include "platform/core/field_traits.h"
#include "platform/core/scene_object.h"

namespace TarnHeliproject {

struct BehaviourRef {
  quelmo::Ref<quelmo::Component> target;
};

}  // namespace TarnHeliproject

namespace quelmo {

template <>
struct FieldTraits<TarnHeliproject::BehaviourRef> {
  static std::string typeName() { return "behaviour reference"; }
  static bool fromJson(const nlohmann::json& j, TarnHeliproject::BehaviourRef& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(const TarnHeliproject::BehaviourRef& v) {
    Component* c = v.target.get();
    return c ? Value(&c->object()) : Value(Ref<SceneObject>());
  }
  static bool fromValue(const Value&, TarnHeliproject::BehaviourRef&) { return false; }
};

}  // namespace quelmo
