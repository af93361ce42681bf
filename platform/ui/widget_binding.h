#pragma once

// Widget events bound in content to public operations of scene objects, called by name through the
// engine (Engine::callOperationOn: every component of the target that has the operation).
//
// A binding in content:
//   {"target": {"ref": "Prefs"}, "op": "Man"}                       no argument
//   {"target": {"ref": "Settings"}, "op": "SetQuality", "int": 3}   a fixed int ("float", "string" alike)
//   {"target": {"ref": "Menu"}, "op": "gotButtonClick", "object": {"ref": "Canvas/Play"}}
//   {"target": {"ref": "Panel"}, "op": "onSliderZoomChange", "dynamic": true}
// "dynamic" passes the event's own value: an input field's text at the end of an edit, a slider's value,
// a toggle's state. Loading checks that the target has the operation.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/field_traits.h"

namespace quelmo {

namespace ui {

struct WidgetBinding {
  enum class Argument { None, Int, Float, String, Object, Dynamic };
  Ref<SceneObject> target;
  std::string operation;
  Argument argument = Argument::None;
  Value fixed;              // the Int, Float or String argument
  Ref<SceneObject> object;  // the Object argument
};

// Calls each binding in order; `eventValue` stands for "dynamic". A target destroyed since is skipped;
// an operation that fails is logged by the engine and the next binding still runs.
void invokeBindings(Engine& engine, const std::vector<WidgetBinding>& bindings, const Value& eventValue);

}  // namespace ui

template <>
struct FieldTraits<ui::WidgetBinding> {
  static std::string typeName() { return "widget binding"; }
  static bool fromJson(const nlohmann::json& j, ui::WidgetBinding& out, LoadContext& ctx, std::string& error);
  static Value toValue(const ui::WidgetBinding& v) { return Value(v.operation); }
  static bool fromValue(const Value&, ui::WidgetBinding&) { return false; }
};

}  // namespace quelmo
