#pragma once

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

// A constant spinner (the rotors of remote copies). With `useRot` it turns its object by `rot` x 10
// degrees in its own axes each frame (so its speed follows the frame rate); otherwise by 2000 degrees
// per second about its own z axis.
class KXRotate : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXRotate";
  static void reflect(quelmo::TypeBuilder<KXRotate>& t);

  quelmo::Vec3 rot{0.0f};
  bool useRot = false;

  void onFrame() override;
};

}  // namespace TarnHeliproject
