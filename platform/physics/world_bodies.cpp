// The body half of PhysicsWorld's interface.

#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quelmo::physics {

namespace {

// Checks input, keeps one record per body slot and mirrors it into a Bullet rigid body. A handle
// is a slot plus a generation, and calls on a handle that finds no body return a default or do
// nothing. The rigid body's transform is the object pose times frameLocal, so poses pass through
// bodyPose and placeBody. Changes of type, mass or centre of mass are written to the description
// first and then applied by rebuildBodyShape. Forces do not touch the velocity here; they collect
// in pending sums on the record.
void requireFiniteVector(glm::vec3 v, const char* field) {
  if (!finite(v)) throw PhysicsError(std::string(field) + " holds a non-finite value");
}

// The length check also catches a non-finite rotation, since one bad component makes the length
// non-finite. The tolerance is 0.001: a length of 1.0005 passes, 1.01 throws.
void requirePose(const Pose& p, const char* field) {
  requireFiniteVector(p.position, field);
  float len = glm::length(p.rotation);
  if (!std::isfinite(len) || std::abs(len - 1.0f) > 1e-3f) {
    throw PhysicsError(std::string(field) + ".rotation must be a unit quaternion, its length is " +
                       std::to_string(len));
  }
}

void requireDrag(float drag, const char* field) {
  // Written as a negated comparison so that NaN, which fails every comparison, is rejected too.
  // Zero is allowed.
  if (!(drag >= 0.0f) || !std::isfinite(drag)) {
    throw PhysicsError(std::string(field) + " must be a finite number >= 0, got " + std::to_string(drag));
  }
}

// Zero is refused because Bullet reads a mass of 0 as an immovable body.
void requireMass(float mass) {
  if (!(mass > 0.0f) || !std::isfinite(mass)) {
    throw PhysicsError("mass of a dynamic body must be a positive finite number, got " +
                       std::to_string(mass));
  }
}

// A locked axis gets factor 0 and a free one 1, so locking only x gives (0, 1, 1). Multiplying a
// velocity by the factor clears just the locked axes.
btVector3 lockFactor(bool x, bool y, bool z) {
  return btVector3(x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f);
}

}  // namespace

// ---- Internal helpers ------------------------------------------------------------------------------------

ObjectKind PhysicsWorld::Impl::bodyKind(const BodyRecord& b) const {
  // There is no default case; Dynamic leaves the switch and takes the return below it.
  switch (b.desc.type) {
    case BodyType::Static:
      return ObjectKind::StaticBody;
    case BodyType::Kinematic:
      return ObjectKind::KinematicBody;
    case BodyType::Dynamic:
      break;
  }
  return ObjectKind::DynamicBody;
}

Pose PhysicsWorld::Impl::bodyPose(const BodyRecord& b) const {
  // Undoes placeBody: the rigid transform is pose * frameLocal, so multiplying by the inverse of
  // frameLocal on the right gives the object pose back.
  return toPose(b.rigid->getWorldTransform() * b.frameLocal.inverse());
}

// Moves the body so that its object frame lands on the given pose. The caller chooses between a
// jump and a kinematic move, and has already checked the pose.
void PhysicsWorld::Impl::placeBody(BodyRecord& b, const Pose& pose, bool teleport) {
  btRigidBody& rb = *b.rigid;
  btTransform t = toBt(pose) * b.frameLocal;
  if (teleport) {
    // For a kinematic body Bullet's setter stores the old transform as the interpolation
    // transform, which is why the next line overwrites it.
    rb.setCenterOfMassTransform(t);
    rb.setInterpolationWorldTransform(t);  // a kinematic body derives no velocity from a jump
  } else {
    // Kinematic move: Bullet derives the velocity from the pose of the last step to this one.
    rb.setWorldTransform(t);
  }
  // Refreshes the broadphase box at once, so the body is found at its new place before the next
  // step. A body outside the world has no broadphase entry to update.
  if (b.inWorld) world->updateSingleAabb(&rb);
  // Triggers are separate collision objects that Bullet does not move along with the body.
  syncTriggers(b);
}

// Puts each trigger at body pose * local pose * shape offset. It dereferences the trigger's object
// unchecked, so triggers must keep their object even while the body is disabled.
void PhysicsWorld::Impl::syncTriggers(const BodyRecord& b) {
  if (b.triggers.empty()) return;
  btTransform owner = toBt(bodyPose(b));
  for (std::uint32_t slot : b.triggers) {
    ColliderRecord& c = colliders[slot];
    c.object->setWorldTransform(owner * toBt(c.desc.local) * c.shapeOffset);
    if (c.inWorld) world->updateSingleAabb(c.object.get());
  }
}

// Registers the body and then redoes the state that Bullet sets itself on adding. The record must
// not be in the world already; callers remove it first or check inWorld.
void PhysicsWorld::Impl::addToWorld(BodyRecord& b) {
  btRigidBody& rb = *b.rigid;
  world->addRigidBody(&rb, static_cast<int>(b.desc.layer), static_cast<int>(b.desc.collidesWith));
  // Must follow addRigidBody, which puts static objects to sleep, and a zero mass marks a
  // kinematic body as static too. Bullet skips sleeping bodies when it derives kinematic
  // velocities.
  if (b.desc.type == BodyType::Kinematic) rb.forceActivationState(DISABLE_DEACTIVATION);
  if (b.desc.type == BodyType::Dynamic) rb.activate(true);
  // Also after addRigidBody, which may hand the body the world's gravity.
  applyGravity(b);
  b.inWorld = true;
  // Joints come last on entry and first on exit, so they are attached only while the body is
  // registered.
  jointsEnter(b);
}

void PhysicsWorld::Impl::removeFromWorld(BodyRecord& b) {
  jointsLeave(b);
  // The inWorld test lets a disabled body be destroyed or changed without being removed twice.
  if (b.inWorld) world->removeRigidBody(b.rigid.get());
  b.inWorld = false;
}

// Brings flags, stored kind and activation in line with desc.type. Mass is not set here, so
// callers follow up with rebuildBodyShape.
void PhysicsWorld::Impl::applyBodyType(BodyRecord& b) {
  btRigidBody& rb = *b.rigid;
  // Both type bits are cleared first, so a body going from kinematic to static does not keep its
  // old bit.
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.desc.type == BodyType::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (b.desc.type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  rb.setUserIndex2(static_cast<int>(bodyKind(b)));
  if (b.desc.type == BodyType::Dynamic) {
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0);
  } else {
    // A body that stops being dynamic drops its velocity, which would otherwise still be reported
    // and used in contacts.
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
  for (std::uint32_t slot : b.triggers) {
    // A trigger counts as moving when its body is kinematic or dynamic. This is the same rule
    // addColliderObject applies.
    ObjectKind k = b.desc.type == BodyType::Static ? ObjectKind::Trigger : ObjectKind::BodyTrigger;
    colliders[slot].object->setUserIndex2(static_cast<int>(k));
  }
}

// Hands the locks to Bullet as per-axis factors. The factors limit later changes only, so speed
// already present on a locked axis has to be removed as well.
void PhysicsWorld::Impl::applyLocks(BodyRecord& b) {
  btRigidBody& rb = *b.rigid;
  const MotionLocks& l = b.desc.locks;
  btVector3 linear = lockFactor(l.positionX, l.positionY, l.positionZ);
  btVector3 angular = lockFactor(l.rotationX, l.rotationY, l.rotationZ);
  rb.setLinearFactor(linear);
  rb.setAngularFactor(angular);
  if (b.desc.type == BodyType::Dynamic) {
    rb.setLinearVelocity(rb.getLinearVelocity() * linear);
    rb.setAngularVelocity(rb.getAngularVelocity() * angular);
  }
}

// Needs the final collision shape, so rebuildBodyShape calls it after swapping shapes. A radius of
// 0 gives a zero threshold, which switches Bullet's sweep off.
void PhysicsWorld::Impl::applyContinuous(BodyRecord& b) {
  btRigidBody& rb = *b.rigid;
  float radius = 0.0f;
  if (b.desc.continuous && b.desc.type == BodyType::Dynamic && !b.solids.empty()) {
    btVector3 lo, hi;
    rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = 0.5f * (hi - lo);
    // Half the thinnest side of the box around the shape. With half extents (0.5, 0.1, 0.5) the
    // radius is 0.1, so sweeping starts beyond 0.05 of motion per step with a sphere of 0.09.
    radius = std::min({half.x(), half.y(), half.z()});
  }
  // Sweep once a step moves the body by more than half its thinnest extent, with a sphere that fits
  // inside it, so the sweep stops the body at the first surface instead of past it.
  rb.setCcdMotionThreshold(0.5f * radius);
  rb.setCcdSweptSphereRadius(0.9f * radius);
}

void PhysicsWorld::Impl::applyGravity(BodyRecord& b) {
  btRigidBody& rb = *b.rigid;
  if (b.desc.useGravity && b.desc.type == BodyType::Dynamic) {
    // The flag stops Bullet from overwriting a body's own gravity when the body is added or the
    // world gravity is set, so it has to match the choice made here.
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(toBt(gravity));
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
}

// ---- Public body interface -------------------------------------------------------------------------------

BodyHandle PhysicsWorld::createBody(const BodyDesc& desc) {
  // All checks run before a slot is taken, so a throw here leaves the world unchanged. Mass is
  // checked only for dynamic bodies; setBodyType checks it later if the body becomes one.
  requirePose(desc.pose, "body.pose");
  if (desc.type == BodyType::Dynamic) requireMass(desc.mass);
  requireDrag(desc.drag, "body.drag");
  requireDrag(desc.angularDrag, "body.angularDrag");
  requireFiniteVector(desc.velocity, "body.velocity");
  requireFiniteVector(desc.angularVelocity, "body.angularVelocity");
  if (desc.centerOfMass) requireFiniteVector(*desc.centerOfMass, "body.centerOfMass");

  Impl& w = *impl_;
  std::uint32_t slot;
  // Freed slots are reused from the back of the list, which keeps the array from growing.
  if (!w.freeBodies.empty()) {
    slot = w.freeBodies.back();
    w.freeBodies.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(w.bodies.size());
    w.bodies.emplace_back();
  }
  BodyRecord& b = w.bodies[slot];
  // The generation must survive the reset of the record, otherwise a handle to the slot's previous
  // body could match the new one.
  std::uint32_t generation = b.generation;
  b = BodyRecord{};
  b.generation = generation;
  b.alive = true;
  b.desc = desc;
  // Starts with zero mass and the shared empty shape; rebuildBodyShape sets the real mass, inertia
  // and frame.
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &w.emptyShape, btVector3(0, 0, 0));
  // Must be set before rebuildBodyShape, which reads the pose back from the rigid body.
  info.m_startWorldTransform = toBt(desc.pose);
  b.rigid = std::make_unique<btRigidBody>(info);
  // The user indices lead from a Bullet object back to its record: slot here, kind in the second,
  // and owning body in the third, where a body itself has -1.
  b.rigid->setUserIndex(static_cast<int>(slot));
  b.rigid->setUserIndex3(-1);
  w.applyBodyType(b);
  w.rebuildBodyShape(b);
  if (desc.type == BodyType::Dynamic) {
    // Set after rebuildBodyShape because the factors come from applyLocks, which runs inside it.
    // Start velocities on other body types are ignored.
    b.rigid->setLinearVelocity(toBt(desc.velocity) * b.rigid->getLinearFactor());
    b.rigid->setAngularVelocity(toBt(desc.angularVelocity) * b.rigid->getAngularFactor());
  }
  w.addToWorld(b);
  ++w.liveBodies;
  return {slot, b.generation};
}

// Tears down from the outside in: vehicles and joints that refer to the body, then the world
// entry, then shapes and objects.
void PhysicsWorld::destroyBody(BodyHandle handle) {
  Impl& w = *impl_;
  BodyRecord* b = w.body(handle);
  if (!b) return;
  w.releaseVehiclesOf(handle);
  w.destroyJointsOf(*b);
  w.removeFromWorld(*b);
  // Frees a collider slot directly instead of through destroyCollider, which would rebuild the
  // body's shape for each solid and edit the lists being walked here.
  auto release = [&](std::uint32_t slot) {
    ColliderRecord& c = w.colliders[slot];
    w.removeColliderObject(c);
    c.shape = nullptr;
    c.keepAlive.reset();
    c.desc = ColliderDesc{};
    c.alive = false;
    c.body = BodyHandle::kNone;
    ++c.generation;
    --w.liveColliders;
    w.freeColliders.push_back(slot);
  };
  b->rigid->setCollisionShape(&w.emptyShape);  // before the collider shapes go
  for (std::uint32_t slot : b->solids) release(slot);
  for (std::uint32_t slot : b->triggers) release(slot);
  // The rigid body goes before the compound.
  b->rigid.reset();
  b->compound.reset();
  b->solids.clear();
  b->triggers.clear();
  b->alive = false;
  // Raising the generation makes existing handles to this slot stale before the slot is offered
  // for reuse.
  ++b->generation;
  --w.liveBodies;
  w.freeBodies.push_back(handle.index);
}

bool PhysicsWorld::alive(BodyHandle body) const {
  return impl_->body(body) != nullptr;
}
std::size_t PhysicsWorld::bodyCount() const {
  return impl_->liveBodies;
}

BodyType PhysicsWorld::bodyType(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? b->desc.type : BodyType::Static;
}

void PhysicsWorld::setBodyType(BodyHandle handle, BodyType type) {
  BodyRecord* b = impl_->body(handle);
  if (!b || b->desc.type == type) return;
  if (type == BodyType::Dynamic) {
    // Both checks come before any change, so a refused switch leaves the body as it was.
    requireMass(b->desc.mass);
    for (std::uint32_t slot : b->solids) {
      const ShapeDesc& s = impl_->colliders[slot].desc.shape;
      if (std::holds_alternative<MeshShape>(s) || std::holds_alternative<HeightFieldShape>(s)) {
        throw PhysicsError("a body with a triangle mesh or height-field collider cannot become dynamic");
      }
    }
  }
  bool wasInWorld = b->inWorld;
  // Taken out first because Bullet sorts bodies into static and moving when they are added. With
  // inWorld now false, rebuildBodyShape does not add the body back halfway through.
  impl_->removeFromWorld(*b);
  b->desc.type = type;
  impl_->applyBodyType(*b);
  impl_->rebuildBodyShape(*b);
  if (wasInWorld) impl_->addToWorld(*b);
  // A trigger's pairs depend on whether its body moves: rebuild them under the new kind.
  for (std::uint32_t slot : b->triggers) {
    ColliderRecord& c = impl_->colliders[slot];
    impl_->removeColliderObject(c);
    impl_->addColliderObject(c, slot);
  }
}

// Disabling takes the body and its triggers out of the world but keeps the record, so pose, mass
// and the like can still be read and set.
void PhysicsWorld::setEnabled(BodyHandle handle, bool on) {
  Impl& w = *impl_;
  BodyRecord* b = w.body(handle);
  if (!b || b->enabled == on) return;
  // Must be set before the triggers are added, because addColliderObject registers an object only
  // if its owner is enabled.
  b->enabled = on;
  if (on) {
    w.addToWorld(*b);
    for (std::uint32_t slot : b->triggers) {
      ColliderRecord& c = w.colliders[slot];
      w.removeColliderObject(c);
      w.addColliderObject(c, slot);
    }
  } else {
    w.removeFromWorld(*b);
    for (std::uint32_t slot : b->triggers) {
      ColliderRecord& c = w.colliders[slot];
      if (c.inWorld) w.world->removeCollisionObject(c.object.get());
      // The trigger object itself is kept: syncTriggers moves it while the body is disabled, and
      // setLocalPose tells triggers from solids by it.
      c.inWorld = false;
    }
  }
}

bool PhysicsWorld::enabled(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b && b->enabled;
}

Pose PhysicsWorld::pose(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? impl_->bodyPose(*b) : Pose{};
}

void PhysicsWorld::setPose(BodyHandle handle, const Pose& pose) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  requirePose(pose, "pose");
  // A kinematic body moves as if driven and gains velocity from the change; the other types jump.
  // A dynamic body's velocity is left alone.
  impl_->placeBody(*b, pose, b->desc.type != BodyType::Kinematic);
  if (b->desc.type == BodyType::Dynamic && b->inWorld) b->rigid->activate(true);
}

void PhysicsWorld::teleport(BodyHandle handle, const Pose& pose) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  requirePose(pose, "pose");
  impl_->placeBody(*b, pose, true);
  if (b->desc.type == BodyType::Kinematic) {
    // Clears the velocity left from earlier kinematic moves, so the jump leaves the body at rest.
    b->rigid->setLinearVelocity(btVector3(0, 0, 0));
    b->rigid->setAngularVelocity(btVector3(0, 0, 0));
  }
  if (b->desc.type == BodyType::Dynamic && b->inWorld) b->rigid->activate(true);
}

float PhysicsWorld::mass(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? b->desc.mass : 0.0f;
}

void PhysicsWorld::setMass(BodyHandle handle, float mass) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  requireMass(mass);
  b->desc.mass = mass;
  // Inertia scales with mass, so it is recomputed. On a static or kinematic body the value is only
  // remembered, and Bullet still gets zero.
  impl_->rebuildBodyShape(*b);
}

float PhysicsWorld::drag(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? b->desc.drag : 0.0f;
}
void PhysicsWorld::setDrag(BodyHandle handle, float drag) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  requireDrag(drag, "drag");
  // Stored in the description only; nothing is handed to the rigid body here.
  b->desc.drag = drag;
}
float PhysicsWorld::angularDrag(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? b->desc.angularDrag : 0.0f;
}
void PhysicsWorld::setAngularDrag(BodyHandle handle, float angularDrag) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  requireDrag(angularDrag, "angularDrag");
  b->desc.angularDrag = angularDrag;
}

glm::vec3 PhysicsWorld::centerOfMass(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? b->centerOfMass : glm::vec3(0.0f);
}
glm::vec3 PhysicsWorld::worldCenterOfMass(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  if (!b) return glm::vec3(0.0f);
  // Goes through the object pose because the rigid body's own origin is the centre of mass only
  // for dynamic bodies. A static body with one solid uses that collider's frame instead.
  return toGlm(toBt(impl_->bodyPose(*b)) * toBt(b->centerOfMass));
}
void PhysicsWorld::setCenterOfMass(BodyHandle handle, glm::vec3 local) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  requireFiniteVector(local, "centerOfMass");
  b->desc.centerOfMass = local;
  impl_->rebuildBodyShape(*b);
}
void PhysicsWorld::resetCenterOfMass(BodyHandle handle) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  // With no override, rebuildBodyShape goes back to the volume-weighted centre of the solids.
  b->desc.centerOfMass.reset();
  impl_->rebuildBodyShape(*b);
}

glm::vec3 PhysicsWorld::velocity(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? toGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}
void PhysicsWorld::setVelocity(BodyHandle handle, glm::vec3 v) {
  BodyRecord* b = impl_->body(handle);
  if (!b || b->desc.type != BodyType::Dynamic) return;
  requireFiniteVector(v, "velocity");
  // The factor removes the part along locked axes, so a lock also holds against direct setting.
  b->rigid->setLinearVelocity(toBt(v) * b->rigid->getLinearFactor());
  if (b->inWorld) b->rigid->activate(true);
}
glm::vec3 PhysicsWorld::angularVelocity(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? toGlm(b->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}
void PhysicsWorld::setAngularVelocity(BodyHandle handle, glm::vec3 w) {
  BodyRecord* b = impl_->body(handle);
  if (!b || b->desc.type != BodyType::Dynamic) return;
  requireFiniteVector(w, "angularVelocity");
  b->rigid->setAngularVelocity(toBt(w) * b->rigid->getAngularFactor());
  if (b->inWorld) b->rigid->activate(true);
}
glm::vec3 PhysicsWorld::pointVelocity(BodyHandle handle, glm::vec3 worldPoint) const {
  const BodyRecord* b = impl_->body(handle);
  if (!b) return glm::vec3(0.0f);
  const btRigidBody& rb = *b->rigid;
  // Bullet wants the offset from the centre of mass and returns v + w x r. With v = 0, w = (0, 2,
  // 0) and r = (1, 0, 0) the result is (0, 0, -2).
  return toGlm(rb.getVelocityInLocalPoint(toBt(worldPoint) - rb.getCenterOfMassPosition()));
}

bool PhysicsWorld::useGravity(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b && b->desc.useGravity;
}
void PhysicsWorld::setUseGravity(BodyHandle handle, bool on) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  b->desc.useGravity = on;
  impl_->applyGravity(*b);
  if (b->desc.type == BodyType::Dynamic && b->inWorld) b->rigid->activate(true);
}

MotionLocks PhysicsWorld::locks(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? b->desc.locks : MotionLocks{};
}
void PhysicsWorld::setLocks(BodyHandle handle, const MotionLocks& locks) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  b->desc.locks = locks;
  // Locking also clears the present speed on the newly locked axes of a dynamic body.
  impl_->applyLocks(*b);
}

bool PhysicsWorld::continuous(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b && b->desc.continuous;
}
void PhysicsWorld::setContinuous(BodyHandle handle, bool on) {
  BodyRecord* b = impl_->body(handle);
  if (!b) return;
  b->desc.continuous = on;
  impl_->applyContinuous(*b);
}

bool PhysicsWorld::sleeping(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  // Restricted to dynamic bodies, because static ones rest in Bullet's sleeping state and would
  // otherwise be reported as asleep.
  return b && b->desc.type == BodyType::Dynamic && !b->rigid->isActive();
}
void PhysicsWorld::wake(BodyHandle handle) {
  BodyRecord* b = impl_->body(handle);
  if (b && b->desc.type == BodyType::Dynamic && b->inWorld) b->rigid->activate(true);
}

std::uint64_t PhysicsWorld::userId(BodyHandle handle) const {
  const BodyRecord* b = impl_->body(handle);
  return b ? b->desc.userId : 0;
}

// Forces become velocity changes at once; applying them just before Bullet's own velocity integration is
// exactly what integrating them inside the step would give (semi-implicit Euler), and keeps the four modes
// in one place.
void PhysicsWorld::addForce(BodyHandle handle, glm::vec3 force, ForceMode mode, Space space) {
  BodyRecord* b = impl_->body(handle);
  if (!b || b->desc.type != BodyType::Dynamic) return;
  requireFiniteVector(force, "force");
  btRigidBody& rb = *b->rigid;
  btVector3 f = toBt(force);
  // Uses the object's rotation, not the rigid body's, since frameLocal may differ from the object
  // frame.
  if (space == Space::Local) f = quatRotate(toBt(impl_->bodyPose(*b).rotation), f);
  btVector3 dv;
  switch (mode) {
    case ForceMode::Force:
      // A force of 10 on a mass of 2 adds 5 * kStep to the velocity; as an impulse it adds 5
      // whatever the step.
      dv = f * (rb.getInvMass() * kStep);
      break;
    case ForceMode::Acceleration:
      dv = f * kStep;
      break;
    case ForceMode::Impulse:
      dv = f * rb.getInvMass();
      break;
    case ForceMode::VelocityChange:
      dv = f;
      break;
  }
  // Summed, so several calls before the same step add up.
  b->pendingLinear += dv;
  b->pending = true;
}

void PhysicsWorld::addTorque(BodyHandle handle, glm::vec3 torque, ForceMode mode, Space space) {
  BodyRecord* b = impl_->body(handle);
  if (!b || b->desc.type != BodyType::Dynamic) return;
  requireFiniteVector(torque, "torque");
  btRigidBody& rb = *b->rigid;
  btVector3 t = toBt(torque);
  if (space == Space::Local) t = quatRotate(toBt(impl_->bodyPose(*b).rotation), t);
  btVector3 dw;
  switch (mode) {
    case ForceMode::Force:
      // The world-space inverse inertia plays the part that inverse mass has in addForce. Its
      // value depends on the rotation at the time of the call.
      dw = rb.getInvInertiaTensorWorld() * t * kStep;
      break;
    case ForceMode::Acceleration:
      dw = t * kStep;
      break;
    case ForceMode::Impulse:
      dw = rb.getInvInertiaTensorWorld() * t;
      break;
    case ForceMode::VelocityChange:
      dw = t;
      break;
  }
  b->pendingAngular += dw;
  b->pending = true;
}

void PhysicsWorld::addForceAtPosition(BodyHandle handle, glm::vec3 force, glm::vec3 worldPoint,
                                      ForceMode mode) {
  // Splits the push into a force through the centre of mass and a torque around it. The point is
  // checked first, so a bad one throws before the force is recorded.
  BodyRecord* b = impl_->body(handle);
  if (!b || b->desc.type != BodyType::Dynamic) return;
  requireFiniteVector(worldPoint, "force position");
  addForce(handle, force, mode, Space::World);
  // The mass-independent modes scale by the mass, so the torque is that of the equivalent force.
  bool massFree = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
  // With mass 2, an acceleration of 3 becomes a force of 6. Without this, the inertia division in
  // addTorque would treat 3 as the force.
  btVector3 f = toBt(force) * (massFree ? b->desc.mass : 1.0f);
  btVector3 arm = toBt(worldPoint) - b->rigid->getCenterOfMassPosition();
  bool overStep = mode == ForceMode::Force || mode == ForceMode::Acceleration;
  // The mass is already in f, so only the choice between acting over the step and acting at once
  // remains.
  addTorque(handle, toGlm(arm.cross(f)), overStep ? ForceMode::Force : ForceMode::Impulse, Space::World);
}

}  // namespace quelmo::physics
