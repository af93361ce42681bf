#pragma once

// Lets a Canvas ride inside a helicopter template and still draw in screen space: widgets take their
// canvas object's world pose as the screen's, so this keeps the object at the world origin, unturned,
// however the helicopter moves (set when it starts and after each frame's movement, before drawing).
// The single-player helicopters carry their fuel alert line on such a canvas.

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXScreenCanvas : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXScreenCanvas";
  static void reflect(quelmo::TypeBuilder<KXScreenCanvas>&) {}

  void onStart() override { pin(); }
  void onLateFrame() override { pin(); }

 private:
  void pin() { transform().setPositionAndRotation(quelmo::Vec3(0.0f), quelmo::kQuatIdentity); }
};

}  // namespace TarnHeliproject
