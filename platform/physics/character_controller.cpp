/*
 * Puts a CharacterMotor on a scene object and keeps the two in step. Enabling builds the motor
 * from the fields; move() first applies pending field writes, lets the motor slide the capsule,
 * then writes the resulting position to the transform. Transform writes from elsewhere go the
 * other way and teleport the capsule. While there is no motor, move() returns empty flags.
 */
#include "platform/physics/character_controller.h"

#include "platform/core/engine.h"
#include "platform/physics/physics_system.h"

namespace quelmo::physics {

CharacterController::CharacterController() {
  isCharacter_ = true;
}

CharacterController::~CharacterController() = default;

void CharacterController::reflect(TypeBuilder<CharacterController>& t) {
  t.field("center", static_cast<Vec3 CharacterController::*>(&Collider::center));
  t.field("radius", &CharacterController::radius);
  t.field("height", &CharacterController::height);
  t.field("stepOffset", &CharacterController::stepOffset);
  t.field("slopeLimit", &CharacterController::slopeLimit);
  t.field("skinWidth", &CharacterController::skinWidth);
  t.field("detectCollisions", &CharacterController::detectCollisions);
}

CharacterSettings CharacterController::settings() const {
  CharacterSettings s;
  s.radius = radius;
  s.height = height;
  s.center = center;
  s.stepOffset = stepOffset;
  s.slopeLimit = slopeLimit;
  s.skinWidth = skinWidth;
  s.userId = id();
  return s;
}

// enroll() must come before settings(), which copies id() into userId. The old motor is gone
// before the new one is built, so bad settings leave none at all. A new motor starts with clear
// flags, so its first move gets no step lift.
void CharacterController::makeMotor() {
  motor_.reset();
  enroll();
  try {
    motor_ = std::make_unique<CharacterMotor>(system().world(), settings(), transform().position());
  } catch (const PhysicsError& e) {
    throw PhysicsError("CharacterController on \"" + object().path() + "\": " + e.what());
  }
  motor_->setDetectCollisions(detectCollisions);
  appliedKey_ = shapeKey();
  appliedCenter_ = center;
}

void CharacterController::sync() {
  if (!motor_) return;
  if (shapeKey() != appliedKey_ || center != appliedCenter_) makeMotor();
  if (motor_->detectCollisions() != detectCollisions) motor_->setDetectCollisions(detectCollisions);
}

void CharacterController::release() {
  motor_.reset();
}

void CharacterController::leave() {
  motor_.reset();
}

ShapeDesc CharacterController::shape(Vec3) {
  return CapsuleShape{radius, height};
}

CollisionFlags CharacterController::move(Vec3 displacement) {
  if (!motor_) return {};
  sync();
  // Read after sync(), which may have rebuilt the motor at the transform's position. Going 0.1
  // units in a 0.02 s frame gives a velocity of 5.
  Vec3 before = motor_->position();
  flags_ = motor_->move(displacement);
  Vec3 after = motor_->position();
  float dt = engine().deltaTime();
  velocity_ = dt > 0 ? (after - before) / dt : Vec3(0.0f);
  // The object follows the capsule; the notification this write sends must not put the capsule back.
  struct Writing {
    bool& flag;
    explicit Writing(bool& f) : flag(f) { flag = true; }
    // Clears the flag even if setPosition throws; left set, it would make onTransformChanged
    // ignore later writes.
    ~Writing() { flag = false; }
  } writing(writing_);
  transform().setPosition(after);
  return flags_;
}

void CharacterController::setDetectCollisions(bool on) {
  detectCollisions = on;
  if (motor_) motor_->setDetectCollisions(on);
}

void CharacterController::onEnable() {
  if (object().destroyPending()) return;
  makeMotor();
}

void CharacterController::onDisable() {
  motor_.reset();
  flags_ = {};
  velocity_ = Vec3(0.0f);
}

void CharacterController::onDestroy() {
  motor_.reset();
  withdraw();
}

void CharacterController::onTransformChanged() {
  if (writing_ || !motor_) return;
  motor_->setPosition(transform().position());
}

}  // namespace quelmo::physics
