// PhysicsWorld: joints between bodies (cone-twist and hinge constraints).

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/world_impl.h"

namespace quelmo::physics {

namespace {

// Keeps joint records in reusable slots and gives each a Bullet constraint only while both of its
// bodies are in the world. createJoint validates the description, lists the slot in both bodies
// and calls jointsEnter, which builds the constraint if it can. jointsLeave drops the constraint
// but keeps the record, so a later jointsEnter can build it again. releaseJoint ends the joint for
// good and raises the slot's generation, which makes old handles resolve to null.
constexpr float kRadiansPerDegree = 0.017453292f;

bool finitePose(const Pose& p) {
  // The length test rejects a near-zero quaternion, which bulletFrame could not normalize.
  return finite(p.position) && std::isfinite(p.rotation.x) && std::isfinite(p.rotation.y) &&
         std::isfinite(p.rotation.z) && std::isfinite(p.rotation.w) && glm::length(p.rotation) > 1e-6f;
}

void checkRange(float v, float lo, float hi, const char* name) {
  // NaN compares false with both bounds, so it needs the explicit finite test.
  if (!std::isfinite(v) || v < lo || v > hi) {
    throw PhysicsError(std::string("joint: ") + name + " " + std::to_string(v) + " is outside " +
                       std::to_string(lo) + ".." + std::to_string(hi));
  }
}

// A joint frame in Bullet's body frame of `b`; a hinge turns about Bullet's z axis, ours about x.
btTransform bulletFrame(const BodyRecord& b, const Pose& frame, JointType type) {
  Pose f{frame.position, glm::normalize(frame.rotation)};
  // A quarter turn about y, applied in the frame's own axes, lays the new z axis along the old x
  // axis.
  if (type == JointType::Hinge) f.rotation = f.rotation * glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0));
  return b.frameLocal.inverse() * toBt(f);
}

}  // namespace

JointRecord* PhysicsWorld::Impl::joint(JointHandle h) {
  if (h.index >= joints.size()) return nullptr;
  JointRecord& j = joints[h.index];
  return j.alive && j.generation == h.generation ? &j : nullptr;
}
const JointRecord* PhysicsWorld::Impl::joint(JointHandle h) const {
  return const_cast<Impl*>(this)->joint(h);
}

void PhysicsWorld::Impl::jointsEnter(BodyRecord& b) {
  for (std::uint32_t slot : b.joints) {
    JointRecord& j = joints[slot];
    // Both bodies list the joint, so it may be visited from either side; an existing constraint
    // must not be built twice.
    if (!j.alive || j.constraint) continue;
    BodyRecord* a = body(j.desc.bodyA);
    BodyRecord* c = body(j.desc.bodyB);
    // The first body to enter stops here, and the joint is completed when the second one enters.
    if (!a || !c || !a->inWorld || !c->inWorld) continue;
    const btTransform fa = bulletFrame(*a, j.desc.frameA, j.desc.type);
    const btTransform fb = bulletFrame(*c, j.desc.frameB, j.desc.type);
    if (j.desc.type == JointType::ConeTwist) {
      auto cone = std::make_unique<btConeTwistConstraint>(*a->rigid, *c->rigid, fa, fb);
      cone->setLimit(j.desc.swingSpan1 * kRadiansPerDegree, j.desc.swingSpan2 * kRadiansPerDegree,
                     j.desc.twistSpan * kRadiansPerDegree);
      j.constraint = std::move(cone);
    } else {
      auto hinge = std::make_unique<btHingeConstraint>(*a->rigid, *c->rigid, fa, fb);
      hinge->setLimit(j.desc.lowerLimit * kRadiansPerDegree, j.desc.upperLimit * kRadiansPerDegree);
      j.constraint = std::move(hinge);
    }
    // Bullet's flag asks whether to disable collisions between the linked bodies, hence the
    // negation.
    world->addConstraint(j.constraint.get(), !j.desc.collideConnected);
    // Sleeping bodies would not respond to the new constraint until something else woke them.
    a->rigid->activate(true);
    c->rigid->activate(true);
  }
}

void PhysicsWorld::Impl::jointsLeave(BodyRecord& b) {
  for (std::uint32_t slot : b.joints) {
    JointRecord& j = joints[slot];
    if (!j.constraint) continue;
    // The world holds a plain pointer to the constraint, so it has to be removed there before the
    // reset destroys it.
    world->removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
}

void PhysicsWorld::Impl::releaseJoint(std::uint32_t slot) {
  JointRecord& j = joints[slot];
  if (j.constraint) world->removeConstraint(j.constraint.get());
  j.constraint.reset();
  // Needs the body handles in desc, so it runs before desc is cleared. A body that no longer
  // resolves is skipped.
  for (BodyHandle h : {j.desc.bodyA, j.desc.bodyB}) {
    if (BodyRecord* b = body(h)) std::erase(b->joints, slot);
  }
  j.alive = false;
  j.desc = JointDesc{};
  // If the slot was at generation 1, the next joint in it gets 2, and a handle that still says 1
  // fails to resolve.
  ++j.generation;
  --liveJoints;
  freeJoints.push_back(slot);
}

void PhysicsWorld::Impl::destroyJointsOf(BodyRecord& b) {
  // Works on a copy because releaseJoint erases from b.joints, which would upset a loop over the
  // list itself.
  const std::vector<std::uint32_t> slots = b.joints;
  for (std::uint32_t slot : slots) releaseJoint(slot);
}

JointHandle PhysicsWorld::createJoint(const JointDesc& desc) {
  Impl& w = *impl_;
  // All checks come before a slot is taken, so a rejected description leaves the world unchanged.
  if (!w.body(desc.bodyA) || !w.body(desc.bodyB)) throw PhysicsError("joint: a body is not alive");
  if (desc.bodyA == desc.bodyB) throw PhysicsError("joint: both ends are the same body");
  if (!finitePose(desc.frameA) || !finitePose(desc.frameB)) throw PhysicsError("joint: a frame is not finite");
  if (desc.type == JointType::ConeTwist) {
    checkRange(desc.swingSpan1, 0, 180, "swingSpan1");
    checkRange(desc.swingSpan2, 0, 180, "swingSpan2");
    checkRange(desc.twistSpan, 0, 180, "twistSpan");
  } else {
    checkRange(desc.lowerLimit, -180, 180, "lowerLimit");
    // The lower limit is the floor here: with a lower limit of 30 the upper may be 30 to 180.
    checkRange(desc.upperLimit, desc.lowerLimit, 180, "upperLimit");
  }
  std::uint32_t slot;
  if (!w.freeJoints.empty()) {
    slot = w.freeJoints.back();
    w.freeJoints.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(w.joints.size());
    w.joints.emplace_back();
  }
  // Taken only after emplace_back, which can move the records.
  JointRecord& j = w.joints[slot];
  j.alive = true;
  j.desc = desc;
  ++w.liveJoints;
  BodyRecord& a = *w.body(desc.bodyA);
  BodyRecord& b = *w.body(desc.bodyB);
  a.joints.push_back(slot);
  b.joints.push_back(slot);
  // One call is enough, since it checks that both bodies are in the world.
  w.jointsEnter(a);
  return {slot, j.generation};
}

void PhysicsWorld::destroyJoint(JointHandle handle) {
  if (impl_->joint(handle)) impl_->releaseJoint(handle.index);
}

bool PhysicsWorld::alive(JointHandle handle) const {
  return impl_->joint(handle) != nullptr;
}

bool PhysicsWorld::jointActive(JointHandle handle) const {
  const JointRecord* j = impl_->joint(handle);
  // A live joint is inactive while either body is out of the world.
  return j && j->constraint;
}

std::size_t PhysicsWorld::jointCount() const {
  return impl_->liveJoints;
}

}  // namespace quelmo::physics
