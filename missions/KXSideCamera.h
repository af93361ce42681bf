#pragma once

// The side-on camera of a 2D scene: it keeps `offset` from the first active object tagged `targetTag`,
// closing in at `followRate` per second, and looks along the world's +z (across the plane of flight).
// Below `minHeight` it does not go, so the ground stays in view. Without a target it stays put.

#include <string>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXSideCamera : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXSideCamera";
  static void reflect(quelmo::TypeBuilder<KXSideCamera>& t);

  std::string targetTag = "Player";
  quelmo::Vec3 offset{0, 4, -60};
  float followRate = 4;
  float minHeight = 8;

  void onLateFrame() override;
};

}  // namespace TarnHeliproject
