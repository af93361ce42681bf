#pragma once

// A flying enemy, as a rule a helicopter with spinning rotors. It keeps the first object tagged
// `TargetTag` found when it starts, and each frame while that object exists:
// - ramming (`wantHitTheTarget`): flies straight ahead at `moveSpeed`, never turning;
// - otherwise: turns towards the target (slerp by rotationSpeed x frame time) and, while farther than
//   `maxDistance`, flies ahead at `moveSpeed` and takes the target's height; nearer, it hovers facing it;
// - with `isEnemyHeli`: the main rotor turns at 500 and the tail rotor at 250 degrees a second (the main
//   rotor's model lies in its xy plane, turned flat by -90 degrees about x; the tail rotor spins about x).
// It fires `missilePrefab` from `missileLaunchingPoint` every 20 s (first at 10 s) while the target is
// nearer than `distanceToShoot`, and dies at the first "ApplyDamage", telling "gotEnemyDie".
// Once its target is gone it stays where it is for good.

#include <memory>
#include <string>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXFollowTarget : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXFollowTarget";
  static void reflect(quelmo::TypeBuilder<KXFollowTarget>& t);

  // --- fields (content names) ---
  std::string TargetTag;  // must be set
  float rotationSpeed = 10;
  bool wantHitTheTarget = false;
  float moveSpeed = 20;
  float maxDistance = 60;
  quelmo::Ref<quelmo::SceneObject> main_Rotor_GameObject;
  quelmo::Ref<quelmo::SceneObject> tail_Rotor_GameObject;
  bool isEnemyHeli = false;
  float distanceToShoot = 150;
  std::shared_ptr<const quelmo::Template> missilePrefab;
  quelmo::Ref<quelmo::SceneObject> missileLaunchingPoint;
  std::shared_ptr<const quelmo::Template> explosionOnDestroy;

  // --- operations (by name) ---
  void ApplyDamage(float damage);
  void missileLauncher();

  quelmo::SceneObject* target() const { return currentTarget.get(); }

  void onStart() override;
  void onFrame() override;

 private:
  quelmo::Ref<quelmo::SceneObject> currentTarget;
  float rotor_Rotation = 0;
  float tail_Rotor_Rotation = 0;
};

}  // namespace TarnHeliproject
