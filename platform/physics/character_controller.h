#pragma once

// A walking character's capsule on a scene object, moved by move() with collide-and-slide: it climbs
// steps up to stepOffset, treats ground steeper than slopeLimit as a wall, and reports what it touched.
// The capsule stands upright at the object's position + center whatever the object's rotation; the
// object's scale does not change it. Rays, overlaps and triggers see it as a collider of its object;
// dynamic bodies it walks into are pushed. Writing the object's transform puts the capsule there (no
// collision on the way).
//
// Field writes by code take effect at the next move() or physics step.

#include <memory>

#include "platform/physics/character_motor.h"
#include "platform/physics/collider.h"

namespace quelmo::physics {

class CharacterController : public Collider {
 public:
  static constexpr const char* kTypeName = "CharacterController";
  // center, radius, height, stepOffset, slopeLimit, skinWidth, detectCollisions.
  static void reflect(TypeBuilder<CharacterController>& t);

  CharacterController();
  ~CharacterController() override;

  // --- fields (content names); `center` is the Collider's ---
  float radius = 0.5f;
  float height = 2.0f;           // end to end, at least 2 * radius
  float stepOffset = 0.3f;       // highest ledge climbed without jumping
  float slopeLimit = 45.0f;      // degrees from horizontal
  float skinWidth = 0.02f;       // gap kept to surfaces
  bool detectCollisions = true;  // off: nothing collides with it or sees it; its own moves still collide

  // Moves by `displacement` (world units, not per second) and moves the object with it. Returns the sides
  // that touched something; nothing moves (and none is reported) while the controller is disabled.
  CollisionFlags move(Vec3 displacement);
  bool isGrounded() const { return flags_.below; }
  CollisionFlags collisionFlags() const { return flags_; }
  // What the last move actually moved, divided by the frame time it was made in.
  Vec3 velocity() const { return velocity_; }
  void setDetectCollisions(bool on);
  // The engine-independent capsule, while enabled.
  CharacterMotor* motor() const { return motor_.get(); }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onTransformChanged() override;

 protected:
  ShapeDesc shape(Vec3 scale) override;
  ShapeKey shapeKey() const override { return {radius, height, stepOffset, slopeLimit, skinWidth, 0}; }
  void sync() override;
  void release() override;
  void leave() override;

 private:
  CharacterSettings settings() const;
  void makeMotor();

  std::unique_ptr<CharacterMotor> motor_;
  ShapeKey appliedKey_{};
  Vec3 appliedCenter_{0.0f};
  CollisionFlags flags_;
  Vec3 velocity_{0.0f};
  bool writing_ = false;  // the move's own transform write
};

}  // namespace quelmo::physics
