/*
 * Keeps one body in the physics world matched to a scene component. The first enable builds the
 * body from the fields and gathers its colliders; a disable only switches that body off, so the
 * next enable can refresh and resume it. Destroying the component drops the body and passes its
 * colliders on. Later field writes reach the body through applySettings(), which compares them
 * with the values last sent, held in applied_. Calls on an existing body go through liveWorld(),
 * so without one the queries return a fallback and the setters do nothing.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace quelmo::physics {

Rigidbody::Rigidbody() {
  wantsTransformChanges = true;
}

Rigidbody::~Rigidbody() = default;

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
  t.field("mass", &Rigidbody::mass);
  t.field("drag", &Rigidbody::drag);
  t.field("angularDrag", &Rigidbody::angularDrag);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("freezePositionX", &Rigidbody::freezePositionX);
  t.field("freezePositionY", &Rigidbody::freezePositionY);
  t.field("freezePositionZ", &Rigidbody::freezePositionZ);
  t.field("freezeRotationX", &Rigidbody::freezeRotationX);
  t.field("freezeRotationY", &Rigidbody::freezeRotationY);
  t.field("freezeRotationZ", &Rigidbody::freezeRotationZ);
  t.field("continuous", &Rigidbody::continuous);
}

PhysicsSystem& Rigidbody::system() {
  if (!system_) system_ = &physicsOf(engine());
  return *system_;
}

// Null until system() has run once, and again once the handle no longer names a living body. A
// disabled body still counts as live here; inWorld() also asks whether it is enabled.
PhysicsWorld* Rigidbody::liveWorld() const {
  if (!system_ || !system_->world_ || !system_->world_->alive(body_)) return nullptr;
  return system_->world_.get();
}

bool Rigidbody::inWorld() const {
  PhysicsWorld* w = liveWorld();
  return w && w->enabled(body_);
}

MotionLocks Rigidbody::locks() const {
  return {freezePositionX, freezePositionY, freezePositionZ,
          freezeRotationX, freezeRotationY, freezeRotationZ};
}

// ---------------------------------------------------------------- lifecycle

void Rigidbody::makeBody() {
  PhysicsSystem& s = system();
  // The id outlives the body: after release() a new body is made under the same id. Only
  // onDestroy() gives it up.
  if (!id_) id_ = s.enroll(*this, PhysicsSystem::SlotKind::Body);
  BodyDesc d;
  d.type = isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
  d.pose = {transform().position(), transform().rotation()};
  d.mass = mass;
  d.drag = drag;
  d.angularDrag = angularDrag;
  d.useGravity = useGravity;
  d.locks = locks();
  d.continuous = continuous;
  d.userId = id_;
  try {
    body_ = s.world().createBody(d);
  } catch (const PhysicsError& e) {
    throw PhysicsError("Rigidbody on \"" + object().path() + "\": " + e.what());
  }
  // Remember what the body was built with, so the next applySettings() sends only what changed
  // since.
  applied_ = {mass, drag, angularDrag, useGravity, isKinematic, continuous, d.locks};
  adoptColliders();
}

void Rigidbody::adoptColliders() {
  for (Collider* c : object().getComponentsInChildren<Collider>()) {
    if (c->isCharacter_ || !c->created() || !c->isActiveAndEnabled() || c->object().destroyPending())
      continue;
    // Skip colliders that answer to another body, and those already joined here. One attached here
    // whose own handle has died does join again.
    if (c->owningBody() != this || (c->attached_ == this && c->liveWorld())) continue;
    engine().guarded(*c, "onEnable", [c] { c->join(); });
  }
}

void Rigidbody::dropBody(bool rejoin) {
  // Empty the member list first, so the release loop below walks its own copy whatever happens to
  // colliders_ meanwhile.
  std::vector<Collider*> parts;
  parts.swap(colliders_);
  if (PhysicsWorld* w = liveWorld()) w->destroyBody(body_);  // its colliders go with it
  body_ = {};
  for (Collider* c : parts) c->release();
  // When the whole object is being destroyed, its colliders are not handed on.
  if (!rejoin || object().destroyPending()) return;
  // Colliders that were part of this body, or waiting for it, go to the next body up or become static.
  for (Collider* c : object().getComponentsInChildren<Collider>()) {
    if (c->isCharacter_ || !c->created() || !c->isActiveAndEnabled() || c->liveWorld()) continue;
    engine().guarded(*c, "onEnable", [c] { c->join(); });
  }
}

// Forgets the handles without calling the world. As id_ stays, a later onEnable() finds no live
// body and makes a fresh one.
void Rigidbody::release() {
  body_ = {};
  colliders_.clear();
}

void Rigidbody::onEnable() {
  if (object().destroyPending()) return;
  if (PhysicsWorld* w = liveWorld()) {
    // Back from a pause: wherever the object went meanwhile, without a velocity from the jump.
    applySettings();
    // Settings and pose are brought up to date before the body is switched on, so it does not
    // re-enter at its old place. A teleport, unlike setPose(), gives a kinematic body no velocity
    // from the move.
    w->teleport(body_, Pose{transform().position(), transform().rotation()});
    w->setEnabled(body_, true);
    return;
  }
  makeBody();
}

void Rigidbody::onDisable() {
  if (PhysicsWorld* w = liveWorld()) w->setEnabled(body_, false);
}

void Rigidbody::onDestroy() {
  // Must come before dropBody(): the colliders rejoining there look for their owning body and must
  // pass this one over.
  dying_ = true;
  dropBody(true);
  if (id_ && system_) system_->withdraw(id_);
  id_ = 0;
}

void Rigidbody::onTransformChanged() {
  if (PhysicsWorld* w = liveWorld()) w->setPose(body_, Pose{transform().position(), transform().rotation()});
}

// Each applied_ value is updated only after its world call returns. If one throws, the earlier
// changes stay, and the failed one and those after it are tried again on the next call. With mass
// set to -1 and drag to 0.5, the bad mass stops the drag from being sent too.
void Rigidbody::applySettings() {
  PhysicsWorld* w = liveWorld();
  if (!w) return;
  try {
    // Mass first: a body turning dynamic needs a valid one.
    if (mass != applied_.mass) {
      w->setMass(body_, mass);
      applied_.mass = mass;
    }
    if (isKinematic != applied_.isKinematic) {
      w->setBodyType(body_, isKinematic ? BodyType::Kinematic : BodyType::Dynamic);
      applied_.isKinematic = isKinematic;
    }
    if (drag != applied_.drag) {
      w->setDrag(body_, drag);
      applied_.drag = drag;
    }
    if (angularDrag != applied_.angularDrag) {
      w->setAngularDrag(body_, angularDrag);
      applied_.angularDrag = angularDrag;
    }
    if (useGravity != applied_.useGravity) {
      w->setUseGravity(body_, useGravity);
      applied_.useGravity = useGravity;
    }
    if (MotionLocks l = locks(); !(l == applied_.locks)) {
      w->setLocks(body_, l);
      applied_.locks = l;
    }
    if (continuous != applied_.continuous) {
      w->setContinuous(body_, continuous);
      applied_.continuous = continuous;
    }
  } catch (const PhysicsError& e) {
    throw PhysicsError("Rigidbody on \"" + object().path() + "\": " + e.what());
  }
}

// ---------------------------------------------------------------- state and forces

Vec3 Rigidbody::velocity() const {
  PhysicsWorld* w = liveWorld();
  return w ? w->velocity(body_) : Vec3(0.0f);
}

void Rigidbody::setVelocity(Vec3 v) {
  // Pending field writes go first, so a lock or kinematic switch set just before already governs
  // this velocity. A bad field therefore throws here and the velocity is not set.
  applySettings();
  if (PhysicsWorld* w = liveWorld()) w->setVelocity(body_, v);
}

Vec3 Rigidbody::angularVelocity() const {
  PhysicsWorld* w = liveWorld();
  return w ? w->angularVelocity(body_) : Vec3(0.0f);
}

void Rigidbody::setAngularVelocity(Vec3 av) {
  applySettings();
  if (PhysicsWorld* w = liveWorld()) w->setAngularVelocity(body_, av);
}

Vec3 Rigidbody::pointVelocity(Vec3 worldPoint) const {
  PhysicsWorld* w = liveWorld();
  return w ? w->pointVelocity(body_, worldPoint) : Vec3(0.0f);
}

Vec3 Rigidbody::centerOfMass() const {
  PhysicsWorld* w = liveWorld();
  return w ? w->centerOfMass(body_) : Vec3(0.0f);
}

void Rigidbody::setCenterOfMass(Vec3 local) {
  // The centre is not a field and makeBody() does not pass one, so a value set without a live body
  // is lost, and a newly made body starts with the automatic centre.
  if (PhysicsWorld* w = liveWorld()) w->setCenterOfMass(body_, local);
}

void Rigidbody::resetCenterOfMass() {
  if (PhysicsWorld* w = liveWorld()) w->resetCenterOfMass(body_);
}

Vec3 Rigidbody::worldCenterOfMass() const {
  PhysicsWorld* w = liveWorld();
  return w ? w->worldCenterOfMass(body_) : transform().position();
}

bool Rigidbody::isSleeping() const {
  PhysicsWorld* w = liveWorld();
  return w && w->sleeping(body_);
}

void Rigidbody::wakeUp() {
  if (PhysicsWorld* w = liveWorld()) w->wake(body_);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode, Space space) {
  // Flushes pending settings, so a mass changed just before is the one this force acts on. Without
  // a live body the force is dropped, not kept for later.
  applySettings();
  if (PhysicsWorld* w = liveWorld()) w->addForce(body_, force, mode, space);
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode, Space space) {
  applySettings();
  if (PhysicsWorld* w = liveWorld()) w->addTorque(body_, torque, mode, space);
}

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  applySettings();
  if (PhysicsWorld* w = liveWorld()) w->addForceAtPosition(body_, force, worldPoint, mode);
}

}  // namespace quelmo::physics
