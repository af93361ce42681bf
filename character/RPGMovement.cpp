/*
 * Moves a walking character by keys on its owner's peer, animates it on every copy and swaps it
 * for a limp body after a hard hit. A frame runs the owner's input first, then the animation,
 * which measures what that input did, then the check for a jump press. The throw is a chain:
 * onContact sends a remote call, ragdoll switches the doll on, Anim stops the standing character
 * and Return restores it. Later steps use the components that onStart fetches.
 */
#include "character/RPGMovement.h"

#include <algorithm>
#include <cmath>

#include "platform/core/type_registry.h"
#include "platform/input/input.h"
#include "platform/ui/gui.h"

using quelmo::Vec3;

void RPGMovement::reflect(quelmo::TypeBuilder<RPGMovement>& t) {
  t.field("canMove", &RPGMovement::canMove);
  t.field("cam", &RPGMovement::cam);
  t.field("force", &RPGMovement::force);
  t.field("doll", &RPGMovement::doll);
  t.field("ForwardSpeed", &RPGMovement::ForwardSpeed);
  t.field("BackwardSpeed", &RPGMovement::BackwardSpeed);
  t.field("StrafeSpeed", &RPGMovement::StrafeSpeed);
  t.field("RotateSpeed", &RPGMovement::RotateSpeed);
  t.field("m_LastPosition", &RPGMovement::m_LastPosition);
  t.field("m_CurrentMovement", &RPGMovement::m_CurrentMovement);
  t.field("m_CurrentTurnSpeed", &RPGMovement::m_CurrentTurnSpeed);
  t.field("jumpFired", &RPGMovement::jumpFired);
  t.field("mLook", &RPGMovement::mLook);
  t.op("ragdoll", &RPGMovement::ragdoll);
  // The string must match the one onContact passes to rpc, or the throw reaches nobody.
  t.remoteCall("ragdoll", &RPGMovement::ragdoll);
}

// The object needs an AudioSource, a CharacterController and an Animator, since later code
// dereferences them unchecked; only the TransformView may be absent. The half turn is applied on
// every copy.
void RPGMovement::onStart() {
  quelmo::SceneObject& self = object();
  audio_ = quelmo::Ref<quelmo::audio::AudioSource>(self.getComponent<quelmo::audio::AudioSource>());
  transform().rotate(quelmo::kVecUp, 180.0f);
  controller_ = quelmo::Ref<quelmo::physics::CharacterController>(
      self.getComponent<quelmo::physics::CharacterController>());
  animator_ = quelmo::Ref<quelmo::anim::Animator>(self.getComponent<quelmo::anim::Animator>());
  replication_ = quelmo::Ref<quelmo::net::TransformView>(self.getComponent<quelmo::net::TransformView>());
  canMove = isMine();
  cam->setActive(canMove);
}

void RPGMovement::onFrame() {
  quelmo::Input& input = quelmo::inputOf(engine());
  if (isMine()) move(input, quelmo::ui::Gui::chatOpen());
  animationStep();
  if (input.getKeyDown("Space")) startRoutine(jumpWindow(time()));
}

// Turning comes before walking, so forward and right already follow this frame's heading. With
// chat open no key or axis counts, yet the fall still applies and zero velocity is replicated.
void RPGMovement::move(quelmo::Input& input, bool chat) {
  quelmo::Transform& tr = transform();
  const float dt = deltaTime();
  const float horizontal = input.getAxisRaw("Horizontal");
  const float vertical = input.getAxisRaw("Vertical");
  m_CurrentMovement = Vec3(0);
  m_CurrentTurnSpeed = 0;
  if ((input.getKey("A") || horizontal < -kAxisDead) && !chat) {
    m_CurrentTurnSpeed = -RotateSpeed;
    tr.rotate(quelmo::kVecUp, -RotateSpeed * dt);
  }
  if ((input.getKey("D") || horizontal > kAxisDead) && !chat) {
    m_CurrentTurnSpeed = RotateSpeed;
    tr.rotate(quelmo::kVecUp, RotateSpeed * dt);
  }
  // Each of these replaces the one before: the last key that applies wins.
  if ((input.getKey("W") || vertical > kAxisDead) && !chat) m_CurrentMovement = tr.forward() * ForwardSpeed;
  if ((input.getKey("S") || vertical < -kAxisDead) && !chat) m_CurrentMovement = -tr.forward() * BackwardSpeed;
  if (input.getKey("Q") && !chat) m_CurrentMovement = -tr.right() * StrafeSpeed;
  if (input.getKey("E") && !chat) m_CurrentMovement = tr.right() * StrafeSpeed;

  quelmo::physics::CharacterController& controller = *controller_;
  if (input.getKey("Space") && jumpFired && !chat) {
    // The part of this frame inside the window, so the rise does not depend on the frame rate.
    const double now = time();
    // Overlap of this frame with the window, in seconds. For a window opened at 10.00 and frames
    // of 0.04 s, the frames ending at 10.04, 10.08 and 10.12 give 0.04, 0.04 and 0.02; a later one
    // gives a negative value and is skipped.
    const double inside = std::min(now, jumpOpened_ + kJumpWindow) - std::max(now - dt, jumpOpened_);
    if (inside > 0) controller.move(tr.up() * (kJumpSpeed * static_cast<float>(inside)));
  }
  controller.move(m_CurrentMovement * dt);
  // Applied during a jump too, so the 3 units of a full jump lose about 0.98 to the fall over the
  // same 0.1 s.
  controller.move(tr.up() * (dt * -kFall));
  if (replication_) replication_->setSynchronizedValues(m_CurrentMovement, m_CurrentTurnSpeed);
}

void RPGMovement::animationStep() {
  quelmo::Transform& tr = transform();
  const Vec3 position = tr.position();
  const Vec3 d = position - m_LastPosition;
  const float length = glm::length(d);
  // A unit vector, so the values below are cosines of the angle to the heading, not velocities;
  // the threshold avoids dividing by zero when standing still.
  const Vec3 n = length > 0.00001f ? d / length : Vec3(0);
  float speed = glm::dot(n, tr.forward());
  if (std::fabs(speed) < 0.2f) speed = 0;
  float direction = 0;
  if (speed > 0.6f) {
    speed = 1;
  } else {
    direction = glm::dot(n, tr.right());
  }
  // Sideways motion plays at full speed: a pure strafe has speed 0 and direction 1 or -1, and gets
  // speed 1. Moving backward keeps its negative speed.
  if (std::fabs(direction) > 0.7f && speed >= 0) speed = 1;
  const float step = kSpeedSmoothing * deltaTime();
  // Snapping to the target within one step prevents swinging around it. From 0 to 1 takes 0.2 s.
  if (std::fabs(speed - speed_) <= step) {
    speed_ = speed;
  } else {
    speed_ += speed > speed_ ? step : -step;
  }
  quelmo::anim::Animator& animator = *animator_;
  animator.setFloat("Speed", speed_);
  animator.setFloat("Direction", direction);
  m_LastPosition = position;
}

quelmo::Routine RPGMovement::jumpWindow(double opened) {
  jumpFired = true;
  jumpOpened_ = opened;
  co_await quelmo::wait(kJumpWindow);
  jumpFired = false;
}

void RPGMovement::onContact(const quelmo::ContactInfo& contact) {
  // Strictly greater: with force 10, a contact at exactly 10 does nothing. Only the owner sends,
  // so copies that see the same contact add no further calls.
  if (glm::length(contact.relativeVelocity) > static_cast<float>(force) && isMine()) {
    networkView()->rpc("ragdoll", quelmo::net::CallTarget::All, false);
  }
}

void RPGMovement::ragdoll() {
  // Only the owner throws its character; a call forged by another peer is refused.
  if (!callFromOwner()) {
    log().warning("ragdoll refused: not sent by the owner of " + object().name());
    return;
  }
  audio_->play();
  doll->setActive(true);
  controller_->setDetectCollisions(false);
  startRoutine(Anim());
}

quelmo::Routine RPGMovement::Anim() {
  co_await quelmo::wait(kAnimAfter);
  animator_->setEnabled(false);
  mLook->setEnabled(false);
  // Return must be started before this behaviour disables itself, because it is what enables it
  // again.
  startRoutine(Return());
  setEnabled(false);
}

quelmo::Routine RPGMovement::Return() {
  co_await quelmo::wait(kReturnAfter);
  setEnabled(true);
  quelmo::SceneObject& ragdollRoot = *doll;
  ragdollRoot.setActive(false);
  // Where the ragdoll's root lies: the character's own transform applied to its local position.
  transform().setPosition(transform().transformPoint(ragdollRoot.transform().localPosition()));
  controller_->setDetectCollisions(true);
  animator_->setEnabled(true);
  // Only after the resting place has been read above; resetting earlier would stand the character
  // up in the wrong spot.
  ragdollRoot.transform().setLocalPosition(kDollRest);
  mLook->setEnabled(true);
}
