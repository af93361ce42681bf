#pragma once

#include "platform/physics/physics_world.h"

#include <glm/gtc/quaternion.hpp>

namespace quelmo::physics::testing {

// One fixed physics step, the time each world step advances.
inline constexpr float kDt = PhysicsWorld::kStep;

// A static slab whose top face lies at y = top.
inline ColliderHandle addFloor(PhysicsWorld& w, float top = 0.0f, std::uint64_t userId = 1) {
  ColliderDesc d;
  d.shape = BoxShape{{50.0f, 0.5f, 50.0f}};
  d.userId = userId;
  return w.addStaticCollider(Pose{{0.0f, top - 0.5f, 0.0f}, {1, 0, 0, 0}}, d);
}

inline BodyHandle addBox(PhysicsWorld& w, glm::vec3 position, glm::vec3 half = glm::vec3(0.5f),
                         BodyType type = BodyType::Dynamic, float mass = 1.0f, std::uint64_t userId = 0) {
  BodyDesc b;
  b.type = type;
  b.pose.position = position;
  b.mass = mass;
  b.angularDrag = 0.0f;
  b.userId = userId;
  BodyHandle h = w.createBody(b);
  ColliderDesc c;
  c.shape = BoxShape{half};
  c.userId = userId;
  w.addCollider(h, c);
  return h;
}

inline glm::quat aboutAxis(float degrees, glm::vec3 axis) {
  return glm::angleAxis(glm::radians(degrees), axis);
}

}  // namespace quelmo::physics::testing
