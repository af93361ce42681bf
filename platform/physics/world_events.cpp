// What happens around the Bullet step: forces and drag before it, contact and trigger pairs after it.

#include "platform/physics/world_impl.h"

#include <algorithm>

namespace quelmo::physics {

namespace {

// Applies queued velocity changes and drag to dynamic bodies before a physics step, and afterwards
// turns Bullet's contact manifolds into begin, end, enter and exit events. preStep has to run
// before the step because it also saves the velocities from which postStep computes the impact
// speed. Inside postStep two passes share the touching map: the manifold loop inserts or refreshes
// pairs, then a sweep ends those that were not refreshed. The map is keyed by collider slots,
// while the handles stored in it tell a continuing pair from one whose slot was reused.
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

}  // namespace

void PhysicsWorld::Impl::preStep() {
  for (BodyRecord& b : bodies) {
    if (!b.alive || !b.inWorld || b.desc.type != BodyType::Dynamic) continue;
    btRigidBody& rb = *b.rigid;
    if (b.pending) {
      // Setting a velocity bypasses Bullet's per-axis factors, so they are multiplied in here; a
      // factor of 0 leaves the velocity on that axis as it was.
      rb.setLinearVelocity(rb.getLinearVelocity() + b.pendingLinear * rb.getLinearFactor());
      rb.setAngularVelocity(rb.getAngularVelocity() + b.pendingAngular * rb.getAngularFactor());
      // Wakes a sleeping body before the isActive test below, so that the change just applied also
      // gets its drag.
      rb.activate(true);
      b.pendingLinear.setZero();
      b.pendingAngular.setZero();
      b.pending = false;
    }
    if (rb.isActive()) {
      // Our drag, since Bullet's damping is clamped to 0..1 and follows another law. It acts on the
      // velocity after this step's forces and gravity, v' = (v + dv + g dt) / (1 + drag dt); Bullet adds
      // g dt itself, so it is taken out again here. Under gravity alone the speed tends to g / drag.
      if (b.desc.drag > 0.0f) {
        btVector3 fall = rb.getGravity() * rb.getLinearFactor() * kStep;
        rb.setLinearVelocity((rb.getLinearVelocity() + fall) * (1.0f / (1.0f + b.desc.drag * kStep)) - fall);
      }
      if (b.desc.angularDrag > 0.0f) {
        // Dividing by 1 + drag * dt slows the spin without ever reversing it: a product of 1
        // halves it, a product of 3 leaves a quarter.
        rb.setAngularVelocity(rb.getAngularVelocity() * (1.0f / (1.0f + b.desc.angularDrag * kStep)));
      }
    }
    // Read before the solver alters them. This step's gravity is not included, since Bullet has
    // yet to add it.
    b.preLinear = rb.getLinearVelocity();
    b.preAngular = rb.getAngularVelocity();
  }
}

std::uint32_t PhysicsWorld::Impl::colliderSlotOf(const btCollisionObject* o, int childIndex) const {
  if (!isBodyKind(kindOf(o))) return static_cast<std::uint32_t>(o->getUserIndex());
  const BodyRecord& b = bodies[static_cast<std::size_t>(o->getUserIndex())];
  if (b.solids.empty()) return BodyHandle::kNone;
  // childIndex counts solids only when the body uses a compound, because solids is kept in child
  // order. An index of -1 or one past the end falls through to the first solid.
  if (b.compound && childIndex >= 0 && static_cast<std::size_t>(childIndex) < b.solids.size()) {
    return b.solids[static_cast<std::size_t>(childIndex)];
  }
  return b.solids[0];
}

bool PhysicsWorld::Impl::ownerEnabled(ColliderHandle h) const {
  const ColliderRecord* c = collider(h);
  if (!c) return false;
  // A collider without a body has nothing that could disable it, so being alive is enough.
  return c->body == BodyHandle::kNone || bodies[c->body].enabled;
}

void PhysicsWorld::Impl::postStep() {
  events.contacts.clear();
  events.triggers.clear();
  events.movedBodies.clear();

  for (std::size_t i = 0; i < bodiesWithTriggers.size();) {
    std::uint32_t slot = bodiesWithTriggers[i];
    const BodyRecord& b = bodies[slot];
    if (!b.alive || b.triggers.empty()) {
      // The last entry fills the gap and i stays put, so the moved entry is examined next. The
      // order of the list is not kept.
      bodiesWithTriggers[i] = bodiesWithTriggers.back();
      bodiesWithTriggers.pop_back();
      continue;
    }
    if (b.inWorld && b.rigid->isActive()) syncTriggers(b);
    ++i;
  }

  // Velocity at a point from the velocities the body had entering the step.
  auto velocityAt = [&](const btCollisionObject* o, const btVector3& point) -> btVector3 {
    ObjectKind k = kindOf(o);
    if (k != ObjectKind::DynamicBody && k != ObjectKind::KinematicBody) return btVector3(0, 0, 0);
    const BodyRecord& b = bodies[static_cast<std::size_t>(o->getUserIndex())];
    const btRigidBody& rb = *b.rigid;
    // The solver has already changed a dynamic body's velocity, so the saved one is used; preStep
    // saves none for kinematic bodies, whose current velocity serves instead. The spin adds its
    // share at the point: angular (0,0,2) with an offset of (1,0,0) gives (0,2,0).
    btVector3 linear = k == ObjectKind::DynamicBody ? b.preLinear : rb.getLinearVelocity();
    btVector3 angular = k == ObjectKind::DynamicBody ? b.preAngular : rb.getAngularVelocity();
    return linear + angular.cross(point - rb.getCenterOfMassPosition());
  };
  auto bodyOf = [&](std::uint32_t colliderSlot) -> BodyHandle {
    std::uint32_t body = colliders[colliderSlot].body;
    return body == BodyHandle::kNone ? BodyHandle{} : bodyHandle(body);
  };
  auto triggerEvent = [&](TriggerEvent::Kind kind, ColliderHandle trigger, ColliderHandle other) {
    TriggerEvent e;
    e.kind = kind;
    e.trigger = trigger;
    e.other = other;
    e.triggerBody = bodyOf(trigger.index);
    e.otherBody = bodyOf(other.index);
    e.triggerUserId = colliders[trigger.index].desc.userId;
    e.otherUserId = colliders[other.index].desc.userId;
    e.triggerBodyUserId = e.triggerBody.isNone() ? 0 : bodies[e.triggerBody.index].desc.userId;
    e.otherBodyUserId = e.otherBody.isNone() ? 0 : bodies[e.otherBody.index].desc.userId;
    return e;
  };

  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    // An empty manifold does not refresh its pair, so the sweep further down ends it.
    if (count == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const btManifoldPoint& first = m->getContactPoint(0);
    std::uint32_t s0 = colliderSlotOf(o0, first.m_index0);
    std::uint32_t s1 = colliderSlotOf(o1, first.m_index1);
    if (s0 == BodyHandle::kNone || s1 == BodyHandle::kNone) continue;
    ColliderHandle h0 = colliderHandle(s0), h1 = colliderHandle(s1);

    // The key puts the smaller slot first, so slots 7 and 3 find the same entry whichever side
    // Bullet lists as body 0.
    auto found = touching.find(pairKey(s0, s1));
    if (found != touching.end()) {
      TouchingPair& p = found->second;
      bool same = (p.a == h0 && p.b == h1) || (p.a == h1 && p.b == h0);
      if (same) {
        // A known pair lasts while its manifold holds a point, even one with a gap; only a new
        // pair has to pass the touch test below. This keeps a slight separation from producing an
        // end and a new begin. A second manifold of the same pair also stops here, so it adds no
        // second event.
        p.lastSeen = steps;
        continue;
      }
      touching.erase(found);  // a slot was reused: the old pair died with its collider, silently
    }

    // A point touches when it overlaps, or when the solver pushed the bodies apart through it this step
    // (a fast body that glanced off is already clear again when the step ends).
    int deepest = -1;
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      // With distances 0.01, -0.02 and -0.005 and no impulses, the first point is passed over and
      // the second is chosen.
      if ((p.getDistance() <= 0.0f || p.getAppliedImpulse() > 0.0f) &&
          (deepest < 0 || p.getDistance() < m->getContactPoint(deepest).getDistance())) {
        deepest = k;
      }
    }
    if (deepest < 0) continue;

    bool trigger0 = isTriggerKind(kindOf(o0)), trigger1 = isTriggerKind(kindOf(o1));
    // Stamped with the current step, or the sweep below would end the pair at once.
    touching.emplace(pairKey(s0, s1), TouchingPair{h0, h1, steps, trigger0 || trigger1});
    if (trigger0 || trigger1) {
      // When both sides are triggers, side 0 is reported as the trigger.
      events.triggers.push_back(triggerEvent(TriggerEvent::Kind::Enter, trigger0 ? h0 : h1, trigger0 ? h1 : h0));
      continue;
    }
    ContactEvent e;
    e.kind = ContactEvent::Kind::Begin;
    e.colliderA = h0;
    e.colliderB = h1;
    e.bodyA = bodyOf(s0);
    e.bodyB = bodyOf(s1);
    e.colliderUserIdA = colliders[s0].desc.userId;
    e.colliderUserIdB = colliders[s1].desc.userId;
    e.bodyUserIdA = e.bodyA.isNone() ? 0 : bodies[e.bodyA.index].desc.userId;
    e.bodyUserIdB = e.bodyB.isNone() ? 0 : bodies[e.bodyB.index].desc.userId;
    const btManifoldPoint& d = m->getContactPoint(deepest);
    btVector3 at = 0.5f * (d.getPositionWorldOnA() + d.getPositionWorldOnB());
    // Velocity of A as seen from B, taken midway between the two surface points of the deepest
    // contact.
    e.relativeVelocity = toGlm(velocityAt(o0, at) - velocityAt(o1, at));
    e.pointCount = std::min(count, 4);
    // Copies the manifold's points whether or not they touch, so a reported distance can be
    // positive, meaning a gap.
    for (int k = 0; k < e.pointCount; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      e.points[static_cast<std::size_t>(k)] =
          ContactPoint{toGlm(0.5f * (p.getPositionWorldOnA() + p.getPositionWorldOnB())),
                       toGlm(p.m_normalWorldOnB), p.getDistance()};
    }
    events.contacts.push_back(e);
  }

  // Pairs whose manifold is gone or empty have ended; those that ended because a side was destroyed or
  // disabled end silently.
  for (auto it = touching.begin(); it != touching.end();) {
    TouchingPair& p = it->second;
    // Relies on steps having advanced since the previous postStep; otherwise a vanished pair would
    // still look refreshed.
    if (p.lastSeen == steps) {
      ++it;
      continue;
    }
    // Resolving both handles also proves that the slots still hold the same colliders, which the
    // direct indexing below depends on.
    if (ownerEnabled(p.a) && ownerEnabled(p.b)) {
      if (p.trigger) {
        bool aIsTrigger = colliders[p.a.index].desc.trigger;
        events.triggers.push_back(
            triggerEvent(TriggerEvent::Kind::Exit, aIsTrigger ? p.a : p.b, aIsTrigger ? p.b : p.a));
      } else {
        // No manifold is left to read, so the points and relative velocity keep their defaults.
        ContactEvent e;
        e.kind = ContactEvent::Kind::End;
        e.colliderA = p.a;
        e.colliderB = p.b;
        e.bodyA = bodyOf(p.a.index);
        e.bodyB = bodyOf(p.b.index);
        e.colliderUserIdA = colliders[p.a.index].desc.userId;
        e.colliderUserIdB = colliders[p.b.index].desc.userId;
        e.bodyUserIdA = e.bodyA.isNone() ? 0 : bodies[e.bodyA.index].desc.userId;
        e.bodyUserIdB = e.bodyB.isNone() ? 0 : bodies[e.bodyB.index].desc.userId;
        events.contacts.push_back(e);
      }
    }
    it = touching.erase(it);
  }

  for (std::size_t slot = 0; slot < bodies.size(); ++slot) {
    const BodyRecord& b = bodies[slot];
    // Awake is the test, not actual displacement: a body at rest stays listed until Bullet puts it
    // to sleep. Kinematic bodies are not listed.
    if (b.alive && b.inWorld && b.desc.type == BodyType::Dynamic && b.rigid->isActive()) {
      events.movedBodies.push_back(bodyHandle(static_cast<std::uint32_t>(slot)));
    }
  }
}

ContactEvent ContactEvent::flipped() const {
  ContactEvent e = *this;
  std::swap(e.colliderA, e.colliderB);
  std::swap(e.bodyA, e.bodyB);
  std::swap(e.colliderUserIdA, e.colliderUserIdB);
  std::swap(e.bodyUserIdA, e.bodyUserIdB);
  // The velocity is A minus B and the normals point from B towards A, so both change sign when the
  // sides trade places.
  e.relativeVelocity = -relativeVelocity;
  for (auto& p : e.points) p.normal = -p.normal;
  return e;
}

}  // namespace quelmo::physics
