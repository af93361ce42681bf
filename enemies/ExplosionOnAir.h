#pragma once

// The air burst: when it starts it schedules its own removal after `autodestroyInSeconds` and hurts, once,
// every collider overlapping a sphere around it, with "applyDamage" falling off linearly with distance
// (no receiver required). An object with two colliders in the sphere is hurt twice.
//
// - Normal: radius and centre damage are the shared 50 and 20; colliders tagged "Player" (with
//   `explosionToPlayer`) or "enemy" (without) get damage x (1 - d / radius) when that exceeds 1.
// - Custom (`customControlled`): its own radius and damage; colliders whose name holds `customNameToFind`
//   get the fall-off amount, however small, sent upwards through their parents, and each is logged.
// d is the distance from the burst to the collider's object.

#include <string>

#include "platform/core/behaviour.h"

namespace TarnFlakFramework {

class ExplosionOnAir : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "ExplosionOnAir";
  static void reflect(quelmo::TypeBuilder<ExplosionOnAir>& t);

  // --- fields (content names) ---
  float radiusImpact = 100;
  float damage = 10;
  bool explosionToPlayer = false;
  bool customControlled = false;
  std::string customNameToFind = "flak";
  float autodestroyInSeconds = 20;

  void autodestroy();  // by name

  void onStart() override;
};

}  // namespace TarnFlakFramework
