#pragma once

// The limp body of a walking character: an object (inactive in normal play) whose parts are rigid bodies
// joined by cone-twist and hinge joints. Each time it is switched on it puts its parts back in the pose
// they had in the template, relative to itself, and hides the standing figure it replaces; switched off
// it shows the figure again.

#include <vector>

#include "platform/core/behaviour.h"

class Ragdoll : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "Ragdoll";
  static void reflect(quelmo::TypeBuilder<Ragdoll>& t);

  quelmo::Ref<quelmo::SceneObject> figure;  // the animated figure, hidden while the ragdoll lies

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  struct Rest {
    quelmo::Ref<quelmo::SceneObject> part;
    quelmo::Vec3 position{0};
    quelmo::Quat rotation{1, 0, 0, 0};
  };
  std::vector<Rest> rest_;
};
