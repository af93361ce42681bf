/*
 * Drives a straight missile by force and handles the impact of both kinds. onStart limits its
 * life, onPhysicsStep pushes it along unless isHeatSeeking is set, and onContact does the blast
 * and marks the missile with hit_ for onFrame to remove.
 */
#include "weapons/MissileTrajectory.h"

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

namespace TarnHeliproject {

using namespace quelmo;

void MissileTrajectory::reflect(TypeBuilder<MissileTrajectory>& t) {
  t.field("explosion", &MissileTrajectory::explosion);
  t.field("damage", &MissileTrajectory::damage);
  t.field("speedFactor", &MissileTrajectory::speedFactor);
  t.field("autodestroySec", &MissileTrajectory::autodestroySec);
  t.field("smoke", &MissileTrajectory::smoke);
  t.field("bigExplosion", &MissileTrajectory::bigExplosion);
  t.field("objectDestructibleTag", &MissileTrajectory::objectDestructibleTag);
  t.field("ownerName", &MissileTrajectory::ownerName);
  t.field("is2DGame", &MissileTrajectory::is2DGame);
  t.field("isHeatSeeking", &MissileTrajectory::isHeatSeeking);
}

void MissileTrajectory::onStart() {
  destroy(object(), autodestroySec);
}

void MissileTrajectory::onPhysicsStep() {
  if (isHeatSeeking) return;
  if (auto* body = object().getComponent<physics::Rigidbody>())
    body->addForce(transform().forward() * speedFactor);
}

void MissileTrajectory::onContact(const ContactInfo& contact) {
  // A contact can come without points; the missile's own position then stands in for the place of
  // impact.
  const Vec3 point = contact.points.empty() ? transform().position() : contact.points.front().point;
  if (explosion) engine().instantiate(*explosion, point, kQuatIdentity);
  Component* collider = contact.otherCollider.get();
  // The tag is read from the collider's object, while the object destroyed is otherObject, which
  // may be a different one. A tagged collider is never pushed, even when otherObject is null.
  if (collider && collider->object().compareTag(objectDestructibleTag)) {
    if (SceneObject* hit = contact.otherObject.get()) {
      if (bigExplosion) engine().instantiate(*bigExplosion, hit->transform().position(), kQuatIdentity);
      destroy(*hit);
    }
  } else if (collider) {
    if (auto* body = collider->object().getComponent<physics::Rigidbody>())
      body->addForce(transform().forward() * kPush, physics::ForceMode::Force);
  }
  hit_ = true;
}

void MissileTrajectory::onFrame() {
  if (hit_) destroy(object());
}

}  // namespace TarnHeliproject
