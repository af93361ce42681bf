/*
 * Show and Hide both run set, which skips targets that resolve to null; a list of only such
 * entries does not fall back to the own object.
 */
#include "lobby/ActiveSwitch.h"

#include "platform/core/type_registry.h"

void ActiveSwitch::reflect(quelmo::TypeBuilder<ActiveSwitch>& t) {
  t.field("targets", &ActiveSwitch::targets);
  t.op<&ActiveSwitch::Show>("Show");
  t.op<&ActiveSwitch::Hide>("Hide");
}

void ActiveSwitch::set(bool active) {
  if (targets.empty()) {
    object().setActive(active);
    return;
  }
  for (const auto& t : targets)
    if (quelmo::SceneObject* o = t.get()) o->setActive(active);
}
