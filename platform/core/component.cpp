/*
 * Holds the component parts that need the full engine and scene types, which the header only
 * declares.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"

namespace quelmo {

// The table must follow the order of Hook: Hook::Frame is 2 and gives "onFrame". Count and
// anything beyond it give "?".
const char* hookName(Hook h) {
  static const char* names[] = {"onCreate",      "onStart",       "onFrame",        "onLateFrame",
                                "onPhysicsStep", "onContact",     "onContactEnd",   "onTriggerEnter",
                                "onTriggerExit", "onGui",         "onPointerDown",  "onPointerUp",
                                "onPointerClick", "onPointerEnter", "onPointerExit", "onDrag",
                                "onEndDrag",     "onEnable",      "onDisable",      "onDestroy"};
  int i = static_cast<int>(h);
  return i >= 0 && i < kHookCount ? names[i] : "?";
}

Transform& Component::transform() const { return object_->transform(); }

const std::string& Component::typeName() const { return type_->name; }

void Component::setEnabled(bool on) {
  // Setting the same value again notifies no one.
  if (enabled_ == on) return;
  // Stored before the notifications, so isActiveAndEnabled() already reflects the change during
  // them.
  enabled_ = on;
  object_->scene().treeChanged();
  engine_->componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy() && !destroyed_; }

}  // namespace quelmo
