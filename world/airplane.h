#pragma once

// An ambient aircraft: each physics step it moves by its forward direction times the step times
// `movementSpeed`, subtracted, so it flies backwards along its own forward axis (a model built to fly
// this way has its nose towards local -z), straight and without end.

#include "platform/core/behaviour.h"

class airplane : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "airplane";
  static void reflect(quelmo::TypeBuilder<airplane>& t);

  float movementSpeed = 3.0f;  // units per second

  void onPhysicsStep() override;
};
