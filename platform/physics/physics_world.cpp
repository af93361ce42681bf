// World construction, the step, and the pair rules.

#include "platform/physics/vehicle_impl.h"
#include "platform/physics/world_impl.h"

#include <cmath>
#include <string>

namespace quelmo::physics {

namespace {

// Which kinds of objects form broadphase pairs. Rows and columns follow ObjectKind:
// static body, dynamic, kinematic, static collider, trigger, body trigger.
// Contacts exist only where a dynamic body takes part (nothing else can respond); triggers see whatever
// moves, and a trigger that moves with a body also sees static geometry.
constexpr bool kPairs[6][6] = {
    //             SB     D      K      SC     T      BT
    /* SB */ {false, true, false, false, false, true},
    /* D  */ {true, true, true, true, true, true},
    /* K  */ {false, true, false, false, true, true},
    /* SC */ {false, true, false, false, false, true},
    /* T  */ {false, true, true, false, false, false},
    /* BT */ {true, true, true, true, false, false},
};

// The body slot an object belongs to (its own for bodies, its owner's for triggers on a body), or -1.
int ownerBody(const btCollisionObject* o) {
  ObjectKind k = kindOf(o);
  if (isBodyKind(k)) return o->getUserIndex();
  if (isTriggerKind(k)) return o->getUserIndex3();
  return -1;
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
      (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0) {
    return false;
  }
  auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  if (!kPairs[a->getUserIndex2()][b->getUserIndex2()]) return false;
  int ownerA = ownerBody(a);
  return ownerA < 0 || ownerA != ownerBody(b);
}

PhysicsWorld::Impl::Impl(const WorldSettings& settings) : gravity(settings.gravity) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                    config.get());
  world->setGravity(toBt(gravity));
  world->getPairCache()->setOverlapFilterCallback(&pairFilter);
  // Every transform we write updates its bounding box at once, so Bullet need only refresh awake ones.
  world->setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  // Bullet objects reference shapes owned by the records: take everything out of the world first.
  for (auto& j : joints) {
    if (j.constraint) world->removeConstraint(j.constraint.get());
  }
  for (auto& v : vehicles) {
    if (v->alive) world->removeAction(v->action.get());
  }
  for (auto& c : colliders) {
    if (c.object && c.inWorld) world->removeCollisionObject(c.object.get());
  }
  for (auto& b : bodies) {
    if (b.rigid && b.inWorld) world->removeRigidBody(b.rigid.get());
  }
}

BodyRecord* PhysicsWorld::Impl::body(BodyHandle h) {
  if (h.index >= bodies.size()) return nullptr;
  BodyRecord& b = bodies[h.index];
  return b.alive && b.generation == h.generation ? &b : nullptr;
}
const BodyRecord* PhysicsWorld::Impl::body(BodyHandle h) const {
  return const_cast<Impl*>(this)->body(h);
}
ColliderRecord* PhysicsWorld::Impl::collider(ColliderHandle h) {
  if (h.index >= colliders.size()) return nullptr;
  ColliderRecord& c = colliders[h.index];
  return c.alive && c.generation == h.generation ? &c : nullptr;
}
const ColliderRecord* PhysicsWorld::Impl::collider(ColliderHandle h) const {
  return const_cast<Impl*>(this)->collider(h);
}

PhysicsWorld::PhysicsWorld(const WorldSettings& settings) : impl_(std::make_unique<Impl>(settings)) {
  if (!std::isfinite(settings.gravity.x) || !std::isfinite(settings.gravity.y) ||
      !std::isfinite(settings.gravity.z)) {
    throw PhysicsError("world gravity holds a non-finite value");
  }
}

PhysicsWorld::~PhysicsWorld() = default;

const StepEvents& PhysicsWorld::step() {
  Impl& w = *impl_;
  ++w.steps;
  w.preStep();
  // Variable-step form with one step of exactly kStep: no sub-steps, no interpolation.
  w.world->stepSimulation(kStep, 0, kStep);
  w.postStep();
  return w.events;
}

std::uint64_t PhysicsWorld::stepCount() const {
  return impl_->steps;
}

glm::vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::setGravity(glm::vec3 gravity) {
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
    throw PhysicsError("gravity holds a non-finite value");
  }
  impl_->gravity = gravity;
  impl_->world->setGravity(toBt(gravity));  // skips bodies flagged to ignore world gravity
  // Bullet hands the new gravity to awake bodies only; sleeping ones must get it too.
  for (auto& b : impl_->bodies) {
    if (!b.alive || b.desc.type != BodyType::Dynamic) continue;
    impl_->applyGravity(b);
    if (b.inWorld) b.rigid->activate(true);
  }
}

}  // namespace quelmo::physics
