#pragma once

// Shows and hides scene objects from widget bindings: a control that hides itself (or others) when it
// is used binds its click to `Hide`. `targets` empty: the switch's own object.
//
//   {"type": "ActiveSwitch"}  with the button's  "onClick": [..., {"target": {"ref": "Canvas/Start"}, "op":
//   "Hide"}]

#include <vector>

#include "platform/core/behaviour.h"

class ActiveSwitch : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "ActiveSwitch";
  static void reflect(quelmo::TypeBuilder<ActiveSwitch>& t);

  std::vector<quelmo::Ref<quelmo::SceneObject>> targets;

  void Show() { set(true); }
  void Hide() { set(false); }

 private:
  void set(bool active);
};
