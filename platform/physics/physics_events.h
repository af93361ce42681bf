#pragma once

// Events of one step, collected while the step runs and handed over after it.

#include "platform/physics/physics_types.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace quelmo::physics {

struct ContactPoint {
  glm::vec3 position{0.0f};  // world point, midway between the two surfaces
  glm::vec3 normal{0.0f};    // world, unit, pointing from B towards A (the way A is pushed out)
  float separation = 0.0f;   // negative while the two overlap
};

// Contacts are reported per pair of solid colliders, once per pair (not once per side), and only while
// at least one side is a dynamic body. A pair begins touching when a contact point reaches a separation
// <= 0 and stays touching while the two keep contact points, so a resting box does not flicker.
// Destroying or disabling a body or collider ends its pairs silently: no End is reported for them.
struct ContactEvent {
  enum class Kind : std::uint8_t { Begin, End };
  Kind kind = Kind::Begin;
  ColliderHandle colliderA, colliderB;
  BodyHandle bodyA, bodyB;  // none for a static collider without a body
  std::uint64_t colliderUserIdA = 0, colliderUserIdB = 0;
  std::uint64_t bodyUserIdA = 0, bodyUserIdB = 0;
  // Begin only: velocity of A's material point minus B's at the deepest point, from the two bodies'
  // velocities before the step's solver resolved the contact (a box dropped onto a floor at 7 units/s
  // reports a length of about 7).
  glm::vec3 relativeVelocity{0.0f};
  int pointCount = 0;  // Begin only, 1..4
  std::array<ContactPoint, 4> points{};

  // The same event seen from B's side (A and B swapped, velocity and normals negated).
  ContactEvent flipped() const;
};

// Trigger volumes report enter and exit once per pair of (trigger, solid collider). A trigger without a
// body sees dynamic and kinematic bodies; a trigger attached to a body also sees static colliders; two
// triggers never see each other, nor does a trigger see its own body. Removal ends pairs silently.
struct TriggerEvent {
  enum class Kind : std::uint8_t { Enter, Exit };
  Kind kind = Kind::Enter;
  ColliderHandle trigger, other;
  BodyHandle triggerBody, otherBody;  // none where the collider has no body
  std::uint64_t triggerUserId = 0, otherUserId = 0;
  std::uint64_t triggerBodyUserId = 0, otherBodyUserId = 0;
};

// Everything one step produced, valid until the next step. Events of one kind come in a deterministic
// order (the order Bullet keeps its contact manifolds in, then ends).
struct StepEvents {
  std::vector<ContactEvent> contacts;
  std::vector<TriggerEvent> triggers;
  // Dynamic bodies that moved in this step (awake), so a binding writes back only those poses.
  std::vector<BodyHandle> movedBodies;
};

}  // namespace quelmo::physics
