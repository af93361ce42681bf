#pragma once

// A walking character's capsule: moves by a displacement with collide-and-slide on convex sweeps, climbs
// steps up to a step offset, refuses slopes steeper than a limit, and reports what it touched.
//
// The capsule is a kinematic body of the world, so rays, triggers and dynamic bodies see it (and it
// pushes dynamic bodies it walks into, through its derived velocity); its own moves treat everything solid
// as an obstacle and push nothing themselves. The motor must not outlive its world; the
// CharacterController component (character_controller.h) puts one on a scene object.

#include "platform/physics/physics_world.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace quelmo::physics {

struct CharacterSettings {
  float radius = 0.5f;
  float height = 2.0f;                 // end to end, at least 2 * radius
  glm::vec3 center{0.0f, 1.0f, 0.0f};  // capsule centre relative to the character's position
  float stepOffset = 0.3f;             // highest ledge climbed without jumping
  float slopeLimit = 45.0f;            // degrees from horizontal; steeper ground is a wall
  float skinWidth = 0.02f;             // gap kept to surfaces, so sweeps never start in contact
  std::uint64_t userId = 0;            // of the capsule's body and collider
  LayerMask layer = kDefaultLayer;
  LayerMask collidesWith = kAllLayers;  // what its moves collide with
};

// Which sides touched something during the last move.
struct CollisionFlags {
  bool sides = false;
  bool above = false;
  bool below = false;
  bool none() const { return !sides && !above && !below; }
};

class CharacterMotor {
 public:
  // Throws PhysicsError for bad settings (naming the field).
  CharacterMotor(PhysicsWorld& world, const CharacterSettings& settings, glm::vec3 position);
  ~CharacterMotor();
  CharacterMotor(const CharacterMotor&) = delete;
  CharacterMotor& operator=(const CharacterMotor&) = delete;

  // Moves by `displacement` (world units, not per second): a lift by the step offset when walking on the
  // ground, the horizontal part with sliding along walls, then the way down (the vertical part and the
  // lift). A step that would land on ground steeper than the slope limit is not taken.
  CollisionFlags move(glm::vec3 displacement);

  glm::vec3 position() const { return position_; }
  void setPosition(glm::vec3 position);  // teleport, no collision
  bool grounded() const { return flags_.below; }
  CollisionFlags collisionFlags() const { return flags_; }
  glm::vec3 lastMotion() const { return lastMotion_; }  // what the last move actually moved

  // Off: the capsule leaves the world, so nothing collides with it and no query or trigger sees it; its
  // own moves still collide with the world.
  void setDetectCollisions(bool on);
  bool detectCollisions() const { return detectCollisions_; }

  BodyHandle body() const { return body_; }
  ColliderHandle collider() const { return collider_; }
  const CharacterSettings& settings() const { return settings_; }

 private:
  enum class Pass { Up, Side, Down };
  glm::vec3 slide(glm::vec3 center, glm::vec3 delta, Pass pass, CollisionFlags& flags, bool& walkableGround,
                  bool& anyGround) const;
  glm::vec3 recover(glm::vec3 center);
  bool walkable(glm::vec3 normal) const;
  bool stepEdge(glm::vec3 contact, glm::vec3 center) const;

  PhysicsWorld& world_;
  CharacterSettings settings_;
  BodyHandle body_;
  ColliderHandle collider_;
  glm::vec3 position_{0.0f};
  glm::vec3 lastMotion_{0.0f};
  CollisionFlags flags_;
  bool detectCollisions_ = true;
  float minWalkableNormalY_ = 0.0f;
  float ledgeLimit_ = 0.0f;  // world height of the highest ledge the current move may stand on
};

}  // namespace quelmo::physics
