#pragma once

// Turns its object about the world's vertical axis at 1 degree a second, in the negative sense.

#include "platform/core/behaviour.h"

class Rotate : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "Rotate";
  static void reflect(quelmo::TypeBuilder<Rotate>&) {}

  void onFrame() override;
};
