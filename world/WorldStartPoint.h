#pragma once

// Puts its object at one of `points` when it is created: in a room the point of the local player's actor
// number (actor 1 the first point, and so on round the list), else one drawn at random. The car camera
// of the shared world starts there, at a different spot for each of up to `points` players in a room,
// so that their first cars (which appear at the car camera) do not land on one another.

#include <vector>

#include "platform/core/behaviour.h"

class WorldStartPoint : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "WorldStartPoint";
  static void reflect(quelmo::TypeBuilder<WorldStartPoint>& t);

  std::vector<quelmo::Ref<quelmo::SceneObject>> points;

  void onCreate() override;
};
