/*
 * Ties the Rigidbody on the joint's object to connectedBody with a constraint in the physics
 * world. Making it is tried on enable and at every physics step, and does nothing while the joint
 * is alive or a body is not yet in the world; disabling or destroying drops it. make() works out
 * both frames, while describe() in the joint types adds the kind and its limits.
 */
#include "platform/physics/joint.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/type_registry.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace quelmo::physics {

namespace {

// A rotation whose x axis is `axis` (unit).
Quat frameAlong(Vec3 axis) {
  // The turn is about x cross axis, by the angle between them: axis (0, 1, 0) gives 90 degrees
  // about z. Near either end that cross product shrinks towards zero and cannot be normalised, so
  // both ends are handled apart; for the opposite direction a half turn about y serves.
  const Vec3 x(1, 0, 0);
  const float d = glm::dot(x, axis);
  if (d > 0.99999f) return Quat(1, 0, 0, 0);
  if (d < -0.99999f) return glm::angleAxis(3.14159265f, Vec3(0, 1, 0));
  const Vec3 turn = glm::cross(x, axis);
  return glm::angleAxis(std::acos(std::clamp(d, -1.0f, 1.0f)), turn / glm::length(turn));
}

}  // namespace

void Joint::reflect(TypeBuilder<Joint>& t) {
  t.field("connectedBody", &Joint::connectedBody);
  t.field("anchor", &Joint::anchor);
  t.field("axis", &Joint::axis);
  t.field("enableCollision", &Joint::enableCollision);
}

void ConeTwistJoint::reflect(TypeBuilder<ConeTwistJoint>& t) {
  t.inherit<Joint>();
  t.field("swingSpan1", &ConeTwistJoint::swingSpan1);
  t.field("swingSpan2", &ConeTwistJoint::swingSpan2);
  t.field("twistSpan", &ConeTwistJoint::twistSpan);
}

void HingeJoint::reflect(TypeBuilder<HingeJoint>& t) {
  t.inherit<Joint>();
  t.field("lowerLimit", &HingeJoint::lowerLimit);
  t.field("upperLimit", &HingeJoint::upperLimit);
}

void ConeTwistJoint::describe(JointDesc& d) const {
  d.type = JointType::ConeTwist;
  d.swingSpan1 = swingSpan1;
  d.swingSpan2 = swingSpan2;
  d.twistSpan = twistSpan;
}

void HingeJoint::describe(JointDesc& d) const {
  d.type = JointType::Hinge;
  d.lowerLimit = lowerLimit;
  d.upperLimit = upperLimit;
}

bool Joint::active() const {
  PhysicsSystem& s = physicsOf(engine());
  return s.hasWorld() && s.world().jointActive(joint_);
}

void Joint::make() {
  PhysicsSystem& s = physicsOf(engine());
  if (!s.hasWorld()) return;
  PhysicsWorld& w = s.world();
  if (w.alive(joint_)) return;
  Rigidbody* own = object().getComponent<Rigidbody>();
  Rigidbody* other = connectedBody.get();
  // A missing body is no error: the next physics step tries again.
  if (!own || !other || !own->inWorld() || !other->inWorld()) return;
  if (glm::length(axis) < 1e-6f) throw PhysicsError("joint of " + object().name() + ": axis is zero");
  JointDesc d;
  describe(d);
  d.bodyA = own->handle();
  d.bodyB = other->handle();
  d.collideConnected = enableCollision;
  d.frameA = Pose{anchor, frameAlong(glm::normalize(axis))};
  // The same frame as the other body sees it now.
  const Pose ownPose = w.pose(d.bodyA);
  // Both poses are read at this moment, so the two frames coincide when the joint is made. With
  // both bodies unrotated, own at the origin, other at (2, 0, 0) and anchor (1, 0, 0), frameB lies
  // at (-1, 0, 0).
  const Pose otherPose = w.pose(d.bodyB);
  const Vec3 worldAnchor = ownPose.position + ownPose.rotation * d.frameA.position;
  const Quat worldFrame = ownPose.rotation * d.frameA.rotation;
  const Quat toOther = glm::inverse(otherPose.rotation);
  d.frameB = Pose{toOther * (worldAnchor - otherPose.position), toOther * worldFrame};
  joint_ = w.createJoint(d);
}

void Joint::drop() {
  PhysicsSystem& s = physicsOf(engine());
  if (s.hasWorld()) s.world().destroyJoint(joint_);
  joint_ = {};
}

void Joint::onEnable() { make(); }
void Joint::onPhysicsStep() { make(); }
void Joint::onDisable() { drop(); }
void Joint::onDestroy() { drop(); }

}  // namespace quelmo::physics
