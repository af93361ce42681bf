#pragma once

// The shared follow camera: from behind and above its target, with the heading and the height damped
// towards the target's in each physics step, looking at the target. The heading turns the short way
// (through north when that is shorter). Nothing moves while `target` is empty.
//
// `restartLevel` (the named message of the camera switcher when the helicopter is wrecked) reloads the
// active scene 6 s later; a 2D scene's camera carries this behaviour for that alone.

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class NewSmoothFollow : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "NewSmoothFollow";
  static void reflect(quelmo::TypeBuilder<NewSmoothFollow>& t);

  static constexpr float kRestartSeconds = 6.0f;

  quelmo::Ref<quelmo::SceneObject> target;  // what to follow
  float distance = 10;                      // horizontal distance behind the target
  float height = 5;                         // height above the target
  float heightDamping = 2;                  // rate of the height approach, per second
  float rotationDamping = 3;                // rate of the heading approach, per second

  // Reloads the active scene by its name 6 s from now.
  void restartLevel();

  void onPhysicsStep() override;

 private:
  [[nodiscard]] quelmo::Routine reloadAfter(float seconds);
};

}  // namespace TarnHeliproject
