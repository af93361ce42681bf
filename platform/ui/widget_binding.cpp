/*
 * Reads widget bindings from content and runs them when a widget reports an event. Reading checks
 * the form of the JSON at once but leaves the target to a deferred reference, which fills it in
 * and checks the operation later. Invoking picks the argument by the binding's kind and hands the
 * call to the engine by operation name.
 */
#include "platform/ui/widget_binding.h"

#include "platform/core/engine.h"

namespace quelmo {
namespace ui {

void invokeBindings(Engine& engine, const std::vector<WidgetBinding>& bindings, const Value& eventValue) {
  // A call may change the list's owner (a scene load, a destroy): walk a copy.
  const std::vector<WidgetBinding> calls = bindings;
  for (const WidgetBinding& b : calls) {
    SceneObject* target = b.target.get();
    if (!target) continue;
    // Stays a default Value for a binding without an argument.
    Value arg;
    switch (b.argument) {
      case WidgetBinding::Argument::None:
        break;
      case WidgetBinding::Argument::Int:
      case WidgetBinding::Argument::Float:
      case WidgetBinding::Argument::String:
        arg = b.fixed;
        break;
      case WidgetBinding::Argument::Object:
        arg = Value(b.object);
        break;
      case WidgetBinding::Argument::Dynamic:
        arg = eventValue;
        break;
    }
    engine.callOperationOn(*target, b.operation, arg);
  }
}

}  // namespace ui

bool FieldTraits<ui::WidgetBinding>::fromJson(const nlohmann::json& j, ui::WidgetBinding& out,
                                              LoadContext& ctx, std::string& error) {
  using Argument = ui::WidgetBinding::Argument;
  if (!j.is_object()) {
    error = "a binding is {\"target\": {\"ref\": ...}, \"op\": ...} with at most one argument";
    return false;
  }
  // Cleared first so that nothing of an earlier value survives. A later failure can leave it
  // partly filled, so the caller has to go by the return value.
  out = ui::WidgetBinding();
  int arguments = 0;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "int" || k == "float" || k == "string" || k == "object" || k == "dynamic") {
      ++arguments;
    } else if (k != "target" && k != "op") {
      error = "unknown binding property \"" + k + "\"";
      return false;
    }
  }
  // {"int": 3, "dynamic": true} counts 2 and is refused; with a count of 0 the argument kind stays
  // None. As one key at most gets past here, the order of the branches below does not matter.
  if (arguments > 1) {
    error = "a binding takes one of int, float, string, object, dynamic";
    return false;
  }
  if (!j.contains("op") || !j["op"].is_string() || j["op"].get<std::string>().empty()) {
    error = "a binding needs \"op\": the name of an operation";
    return false;
  }
  out.operation = j["op"].get<std::string>();
  if (j.contains("int")) {
    int32_t v = 0;
    if (!FieldTraits<int32_t>::fromJson(j["int"], v, ctx, error)) return false;
    out.argument = Argument::Int;
    out.fixed = Value(v);
  } else if (j.contains("float")) {
    float v = 0;
    if (!FieldTraits<float>::fromJson(j["float"], v, ctx, error)) return false;
    out.argument = Argument::Float;
    out.fixed = Value(v);
  } else if (j.contains("string")) {
    if (!j["string"].is_string()) {
      error = "\"string\" must be a string";
      return false;
    }
    out.argument = Argument::String;
    out.fixed = Value(j["string"].get<std::string>());
  } else if (j.contains("object")) {
    out.argument = Argument::Object;
    if (!FieldTraits<Ref<SceneObject>>::fromJson(j["object"], out.object, ctx, error)) return false;
  } else if (j.contains("dynamic")) {
    // False is refused: a binding that passes nothing leaves the key out.
    if (j["dynamic"] != true) {
      error = "\"dynamic\" can only be true";
      return false;
    }
    out.argument = Argument::Dynamic;
  }
  std::string path;
  if (!j.contains("target") || !parseReferencePath(j["target"], path, error) || path.empty()) {
    error = "a binding needs \"target\": {\"ref\": \"Object/Path\"}";
    return false;
  }
  // The deferred call writes through this pointer, so the binding must stay at its address until
  // the reference is resolved. A vector of bindings must not reallocate in between.
  ui::WidgetBinding* binding = &out;
  const std::string what = "operation \"" + out.operation + "\" in any";
  ctx.deferReference(path, what, [binding](SceneObject& o) {
    binding->target = Ref<SceneObject>(&o);
    const Symbol op = Symbol::find(binding->operation);
    // One component with the operation is enough. The result false tells the load context that the
    // object found does not fit.
    for (const auto& c : o.components())
      if (c->typeInfo().findOp(op)) return true;
    return false;
  });
  return true;
}

}  // namespace quelmo
