#pragma once

// A navigation agent on a scene object: each frame it steers along the path to its destination over the
// scene's navigation mesh (top speed, acceleration, braking to stop at stoppingDistance) and moves its
// object there, baseOffset above the mesh, turning it to face where it goes. Moving the object by other
// means puts the agent there (on the mesh) at its next frame.
//
// The agent is made when first needed (a destination, or its first frame); without a navigation mesh in
// the scene it stays put and says so once in the log.

#include <memory>

#include "platform/core/behaviour.h"
#include "platform/nav/nav_agent.h"

namespace quelmo::nav {

class NavMeshAgent : public Behaviour {
 public:
  static constexpr const char* kTypeName = "NavMeshAgent";
  static void reflect(TypeBuilder<NavMeshAgent>& t);

  NavMeshAgent();
  ~NavMeshAgent() override;

  // --- fields (content names); writes take effect at the next frame or call below ---
  float speed = 3.5f;             // units per second
  float acceleration = 8.0f;      // units per second squared
  float angularSpeed = 120.0f;    // degrees per second
  float stoppingDistance = 0.0f;  // along the path
  float baseOffset = 0.0f;        // height of the object's origin above the mesh
  bool updateRotation = true;

  // Plans a path to the mesh point nearest `target`; false when there is no mesh or either end is off it.
  // An unreachable target gives a partial path to the nearest reachable point.
  bool setDestination(Vec3 target);
  void resetPath();
  // Jumps to the mesh point nearest `position`, keeping the destination; false without a mesh.
  bool warp(Vec3 position);

  Vec3 destination() const;
  // Length of the path still to walk; 0 without a path.
  float remainingDistance() const;
  // On a path and within the stopping distance of its end.
  bool arrived() const;
  bool hasPath() const;
  bool pathPartial() const;
  Vec3 velocity() const;
  bool isOnNavMesh() const { return agent_ != nullptr; }

  void onFrame() override;

 private:
  bool ensureAgent();
  void applySettings();

  std::unique_ptr<NavAgent> agent_;
  Vec3 written_{0.0f};  // where the agent last put the object
  bool saidNoMesh_ = false;
};

}  // namespace quelmo::nav
