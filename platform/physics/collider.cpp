/*
 * Keeps a collider in the physics world matching its component's fields, its place in the
 * hierarchy and its transform. join() does the building: it leaves the world, finds the owning
 * body, adds the shape to that body or as static geometry, and records in applied_ what it used.
 * sync() and onTransformChanged() compare against that record, so unchanged colliders are left
 * alone and plain movement just updates a pose.
 */
#include "platform/physics/collider.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace quelmo::physics {

namespace {

// Where a shape frame sits within a body's object frame.
Pose poseWithin(const Transform& body, Vec3 origin, Quat rotation) {
  // The body's scale plays no part, so the offset stays in world units. A body at (10, 0, 0)
  // turned 90 degrees about y sees an origin at (10, 0, -2) as (2, 0, 0).
  Quat inverse = glm::inverse(body.rotation());
  return {inverse * (origin - body.position()), glm::normalize(inverse * rotation)};
}

bool samePose(const Pose& a, const Pose& b) {
  // A quaternion and its negative are the same rotation, hence the absolute value of the dot
  // product.
  return glm::all(glm::lessThan(glm::abs(a.position - b.position), Vec3(1e-6f))) &&
         std::abs(glm::dot(a.rotation, b.rotation)) > 1.0f - 1e-7f;
}

}  // namespace

Collider::Collider() {
  wantsTransformChanges = true;
}

Collider::~Collider() = default;

void Collider::reflect(TypeBuilder<Collider>& t) {
  t.field("isTrigger", &Collider::isTrigger);
  t.field("center", &Collider::center);
  t.field("friction", &Collider::friction);
  t.field("bounciness", &Collider::bounciness);
}

PhysicsSystem& Collider::system() {
  if (!system_) system_ = &physicsOf(engine());
  return *system_;
}

void Collider::enroll() {
  // The id outlives leave(), so a collider switched off and on again keeps its userId until
  // withdraw() gives it up.
  if (!id_) id_ = system().enroll(*this, PhysicsSystem::SlotKind::Collider);
}

void Collider::withdraw() {
  if (id_ && system_) system_->withdraw(id_);
  id_ = 0;
}

PhysicsWorld* Collider::liveWorld() const {
  if (!system_ || !system_->world_ || !system_->world_->alive(handle_)) return nullptr;
  return system_->world_.get();
}

bool Collider::inWorld() const {
  return liveWorld() && (!attached_ || attached_->inWorld());
}

Rigidbody* Collider::owningBody() const {
  for (SceneObject* o = &object(); o; o = o->parent()) {
    Rigidbody* body = o->getComponent<Rigidbody>();
    if (body && !body->dying_) return body;
  }
  return nullptr;
}

bool Collider::matchesApplied() const {
  return applied_.isTrigger == isTrigger && applied_.center == center && applied_.friction == friction &&
         applied_.bounciness == bounciness && applied_.key == shapeKey();
}

void Collider::join() {
  leave();
  if (!isActiveAndEnabled() || object().destroyPending()) return;
  enroll();
  Rigidbody* body = owningBody();
  if (body && !body->liveWorld()) return;  // joins when the body is made
  PhysicsWorld& world = system().world();
  const Transform& t = transform();
  Vec3 scale = glm::abs(t.lossyScale());
  ColliderDesc desc;
  desc.trigger = isTrigger;
  desc.friction = friction;
  desc.restitution = bounciness;
  desc.userId = id_;
  Quat turn = shapeRotation();
  try {
    desc.shape = shape(scale);
    if (body) {
      desc.local =
          poseWithin(body->transform(), t.position() + t.rotation() * (center * scale), t.rotation() * turn);
      handle_ = world.addCollider(body->body_, desc);
      attached_ = body;
      body->colliders_.push_back(this);
    } else {
      desc.local = {center * scale, turn};
      handle_ = world.addStaticCollider(Pose{t.position(), t.rotation()}, desc);
    }
  } catch (const PhysicsError& e) {
    throw PhysicsError(typeName() + " on \"" + object().path() + "\": " + e.what());
  }
  shape_ = desc.shape;
  applied_ = {isTrigger, center, friction, bounciness, shapeKey(), scale, desc.local};
}

void Collider::leave() {
  // The body's list holds plain pointers, so this entry must go before attached_ is cleared and
  // the body can no longer be reached.
  if (attached_) {
    auto& list = attached_->colliders_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (PhysicsWorld* world = liveWorld()) world->destroyCollider(handle_);
  handle_ = {};
  attached_ = nullptr;
}

void Collider::release() {
  handle_ = {};
  attached_ = nullptr;
}

void Collider::refresh() {
  join();
}

void Collider::sync() {
  if (liveWorld() && !matchesApplied()) join();
}

void Collider::onEnable() {
  join();
}

void Collider::onDisable() {
  leave();
}

void Collider::onDestroy() {
  leave();
  withdraw();
}

void Collider::onTransformChanged() {
  if (!id_ || !isActiveAndEnabled()) return;
  engine().guarded(*this, "onTransformChanged", [&] {
    Rigidbody* body = owningBody();
    PhysicsWorld* world = liveWorld();
    if (!world || body != attached_) {
      // Waiting for a body, or moved under another one (or out from under its own).
      if (!body || body->liveWorld() || world) join();
      return;
    }
    const Transform& t = transform();
    Vec3 scale = glm::abs(t.lossyScale());
    // Scale is baked into the shape, so a new pose alone would not do.
    if (scale != applied_.scale) {
      join();
      return;
    }
    if (!attached_) {
      world->setStaticColliderPose(handle_, Pose{t.position(), t.rotation()});
      return;
    }
    if (&attached_->object() == &object()) return;  // moves with its body
    Pose local = poseWithin(attached_->transform(), t.position() + t.rotation() * (center * scale),
                            t.rotation() * shapeRotation());
    // When the body carries its children along, their world poses change but the local pose stays
    // the same up to rounding.
    if (samePose(local, applied_.local)) return;
    world->setLocalPose(handle_, local);
    applied_.local = local;
  });
}

}  // namespace quelmo::physics
