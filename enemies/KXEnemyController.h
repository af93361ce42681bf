#pragma once

// A ground enemy (a tank): it drives over the navigation mesh with its NavMeshAgent to where the nearest
// object tagged `enemyTargetTag` stood when it took it as target, turns to face that target once
// arrived (within the agent's stopping distance), and fires `missilePrefab` from
// `missileLaunchingPoint` with its own rotation every 20 s (first at 10 s) while the target is nearer
// than `distanceToShoot`. It looks for a new target every 2 s (first at 2 s), but only once the old one
// is gone. It dies at the first "ApplyDamage", telling the "GameController" object "gotEnemyDie".
//
// Without a tagged object when it starts it waits for one (the 2-s checks take the first that appears).

#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/nav/nav_mesh_agent.h"

namespace TarnHeliproject {

class KXEnemyController : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXEnemyController";
  static void reflect(quelmo::TypeBuilder<KXEnemyController>& t);

  // --- fields (content names) ---
  std::string enemyTargetTag = "enemyTarget";
  std::shared_ptr<const quelmo::Template> missilePrefab;
  quelmo::Ref<quelmo::SceneObject> missileLaunchingPoint;
  float distanceToShoot = 300;
  std::shared_ptr<const quelmo::Template> explosionOnDestroy;

  // --- operations (by name) ---
  void ApplyDamage(float damage);
  void missileLauncher();
  void checkForEnemyTarget();
  quelmo::SceneObject* GetClosestObject(const std::string& tag) const;
  void RotateTowards(quelmo::Transform& target);

  quelmo::SceneObject* target() const { return currentTarget.get(); }

  void onStart() override;
  void onFrame() override;

 private:
  void takeTarget(quelmo::SceneObject* t);

  quelmo::Ref<quelmo::nav::NavMeshAgent> navMesh;
  quelmo::Ref<quelmo::SceneObject> currentTarget;
};

}  // namespace TarnHeliproject
