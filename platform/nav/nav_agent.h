#pragma once

// An agent that walks a navigation mesh: steers along the straight path to its destination with a top
// speed and an acceleration, brakes so that it stops at the stopping distance, and stays on the mesh.
// Engine-independent: step(dt) advances it; a binding copies position() onto its scene object.

#include "platform/nav/nav_mesh.h"

#include <glm/vec3.hpp>

#include <memory>
#include <vector>

namespace quelmo::nav {

struct AgentSettings {
  float speed = 3.5f;             // top speed, units per second
  float acceleration = 8.0f;      // units per second squared, for speeding up, turning and braking
  float stoppingDistance = 0.0f;  // stop this far (along the path) before the destination
};

class NavAgent {
 public:
  // The agent starts at the mesh point nearest `position` (or at `position` when it is off the mesh).
  NavAgent(std::shared_ptr<const NavMesh> mesh, glm::vec3 position, const AgentSettings& settings = {});

  // Plans a path to the mesh point nearest `target`. False (and no path) when either end is off the
  // mesh; a target that cannot be reached gives a partial path to the nearest reachable point.
  bool setDestination(glm::vec3 target);
  void resetPath();
  void step(float dt);
  void warp(glm::vec3 position);  // jump, keeping the destination

  glm::vec3 position() const { return position_; }
  glm::vec3 velocity() const { return velocity_; }
  glm::vec3 destination() const { return destination_; }
  bool hasPath() const { return hasPath_; }
  bool pathPartial() const { return partial_; }
  // Length of the path still to walk (0 without a path).
  float remainingDistance() const { return remaining_; }
  // On a path and within the stopping distance of its end.
  bool arrived() const;
  const std::vector<glm::vec3>& corners() const { return corners_; }

  float speed() const { return settings_.speed; }
  void setSpeed(float speed);
  float acceleration() const { return settings_.acceleration; }
  void setAcceleration(float acceleration);
  float stoppingDistance() const { return settings_.stoppingDistance; }
  void setStoppingDistance(float distance);

 private:
  bool replan();
  void brake(float dt);
  void moveOnMesh(glm::vec3 target);

  std::shared_ptr<const NavMesh> mesh_;
  AgentSettings settings_;
  glm::vec3 position_{0.0f};
  glm::vec3 velocity_{0.0f};
  glm::vec3 destination_{0.0f};
  std::vector<glm::vec3> corners_;
  float remaining_ = 0.0f;
  bool hasPath_ = false;
  bool partial_ = false;
  unsigned long long polygon_ = 0;  // current polygon reference
};

}  // namespace quelmo::nav
