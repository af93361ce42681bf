#pragma once

// A trigger volume that takes `Tramp` away for 2 s whenever any collider enters it. Each entry starts
// its own 2 s wait, so a second entry during the gap does not lengthen it (its wait only activates an
// object that is already back). `Tramp` must not be the trigger's object or hold it: a routine ends
// with its object's deactivation.

#include "platform/core/behaviour.h"

class trampTrigger : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "trampTrigger";
  static void reflect(quelmo::TypeBuilder<trampTrigger>& t);

  quelmo::Ref<quelmo::SceneObject> Tramp;

  static constexpr float kGoneSeconds = 2.0f;

  [[nodiscard]] quelmo::Routine returnBack();

  void onTriggerEnter(quelmo::Component& other) override;
};
