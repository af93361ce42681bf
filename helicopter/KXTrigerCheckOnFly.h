#pragma once

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

// A trigger volume on the helicopter that reports landing and lifting off: "isFlying" false when a
// collider enters it, true when one leaves, sent upwards through the helicopter's objects with a
// required receiver (KXHelicopterScript keeps the flag). Colliders tagged "missile" are ignored.
class KXTrigerCheckOnFly : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXTrigerCheckOnFly";
  static void reflect(quelmo::TypeBuilder<KXTrigerCheckOnFly>&) {}

  void onTriggerEnter(quelmo::Component& other) override;
  void onTriggerExit(quelmo::Component& other) override;
};

}  // namespace TarnHeliproject
