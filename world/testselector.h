#pragma once

// The kick button's behaviour: turns the riders out of the "passenger" cars on every peer through the
// spawn manager on `canva`, at most once a second (further presses within the second are counted and
// ignored).

#include <cstdint>

#include "platform/core/behaviour.h"

class testselector : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "testselector";
  static void reflect(quelmo::TypeBuilder<testselector>& t);

  static constexpr float kLockSeconds = 1.0f;

  quelmo::Ref<quelmo::SceneObject> canva;  // carries the spawn manager
  int32_t once = 0;                        // presses since the last reset

  void testSel();

 private:
  quelmo::Routine unlock();
};
