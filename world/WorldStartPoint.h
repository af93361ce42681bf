#pragma once

// Puts its object at one of `points`, drawn at random, when it is created: the car camera of the shared
// world starts at a different spot on each peer, so that the players' first cars (which appear at the
// car camera) do not land on one another.

#include <vector>

#include "platform/core/behaviour.h"

class WorldStartPoint : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "WorldStartPoint";
  static void reflect(quelmo::TypeBuilder<WorldStartPoint>& t);

  std::vector<quelmo::Ref<quelmo::SceneObject>> points;

  void onCreate() override;
};
