#pragma once

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXHelicopterScript;

// A start-up fix-up on a networked helicopter: 1 s after it starts it switches the flight behaviour
// on and, on a copy that another peer owns, tags the helicopter "remote" and makes its body kinematic
// without gravity.
class Costyl : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "Costyl";
  static void reflect(quelmo::TypeBuilder<Costyl>& t);

  quelmo::Ref<KXHelicopterScript> kxhScript;

  void onStart() override;

 private:
  [[nodiscard]] quelmo::Routine fixUp();
};

}  // namespace TarnHeliproject
