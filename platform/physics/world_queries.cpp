// Rays, sphere overlaps and convex sweeps.

#include "platform/physics/world_impl.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace quelmo::physics {

// Decides whether a query may see an object, for rays, sweeps and overlaps alike. An object with
// no broadphase handle, or with none of the filter's layers in its collision group, is refused
// first, then triggers unless the filter asks for them, then the body to ignore.
bool PhysicsWorld::Impl::queryAccepts(const btCollisionObject* o, const QueryFilter& f) const {
  const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
  if (!proxy || (static_cast<LayerMask>(proxy->m_collisionFilterGroup) & f.layers) == 0) return false;
  ObjectKind k = kindOf(o);
  if (isTriggerKind(k) && !f.hitTriggers) return false;
  if (!f.ignoreBody.isNone()) {
    // Bodies keep their slot in the user index and triggers keep their owner's slot in user index
    // 3, so ignoring a body also ignores the triggers it owns. Other kinds get -1 and can't be
    // ignored this way.
    int owner = isBodyKind(k) ? o->getUserIndex() : (isTriggerKind(k) ? o->getUserIndex3() : -1);
    // The generation must match as well as the index: a stale handle whose slot now holds another
    // body must not hide that new body.
    if (owner >= 0 && static_cast<std::uint32_t>(owner) == f.ignoreBody.index &&
        bodies[static_cast<std::size_t>(owner)].generation == f.ignoreBody.generation) {
      return false;
    }
  }
  return true;
}

// Translates a Bullet object and child index into our handles and user ids. The outputs are
// written only for what is found: with no collider slot nothing changes, and a collider without an
// owning body leaves `body` and `bodyUserId` as they were.
void PhysicsWorld::Impl::fillHitIds(const btCollisionObject* o, int childIndex, ColliderHandle& collider,
                                    BodyHandle& body, std::uint64_t& colliderUserId,
                                    std::uint64_t& bodyUserId) const {
  std::uint32_t slot = colliderSlotOf(o, childIndex);
  if (slot == BodyHandle::kNone) return;
  collider = colliderHandle(slot);
  colliderUserId = colliders[slot].desc.userId;
  std::uint32_t owner = colliders[slot].body;
  if (owner != BodyHandle::kNone) {
    body = bodyHandle(owner);
    bodyUserId = bodies[owner].desc.userId;
  }
}

namespace {

// Closest hit through our filter. The child index of a compound comes from the shape info Bullet passes.
// A box on its own is hit exactly here, by slabs: Bullet's convex ray cast misses or lands centimetres
// off on boxes much larger than the ray (a short wheel ray over a floor box hundreds of metres wide).
struct RayCallback final : btCollisionWorld::RayResultCallback {
  RayCallback(const PhysicsWorld::Impl& w, const QueryFilter& f, const btVector3& from, const btVector3& to)
      : world(w), filter(f), from_(from), to_(to) {
    // Triangles are one-sided: a ray leaving a closed mesh from inside does not hit it.
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  }
  // Boxes are settled here and then refused, so Bullet never runs its own ray test on them. Both
  // paths share m_closestHitFraction, which keeps the nearest hit whichever path found it. A box
  // inside a compound reports the compound's shape type and goes through Bullet.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!world.queryAccepts(o, filter)) return false;
    if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
    exactBox(o);
    return false;
  }
  // The ray's entry into the box, in its own frame; none when it starts inside (as for other shapes).
  void exactBox(const btCollisionObject* o) const {
    const btTransform& t = o->getWorldTransform();
    const btVector3 half = static_cast<const btBoxShape*>(o->getCollisionShape())->getHalfExtentsWithMargin();
    const btVector3 a = t.invXform(from_);
    // The direction keeps the ray's full length, so the slab values below are fractions of the ray
    // and compare directly with m_closestHitFraction. Example: half extent 1, ray from x = -3 to x
    // = 1 through the centre gives d = 4, t0 = 0.5, t1 = 1, a hit at fraction 0.5 with normal -x.
    const btVector3 d = t.invXform(to_) - a;
    float enter = 0.0f, leave = 1.0f;
    int axis = -1;
    float sign = 0.0f;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
      if (a[i] < -half[i] || a[i] > half[i]) inside = false;
      // A ray parallel to this pair of faces can't be divided by d: it misses if it runs outside
      // them, and otherwise this axis sets no limit.
      if (std::abs(d[i]) < 1e-12f) {
        if (a[i] < -half[i] || a[i] > half[i]) return;
        continue;
      }
      float t0 = (-half[i] - a[i]) / d[i];
      float t1 = (half[i] - a[i]) / d[i];
      float s = -1.0f;
      // Travelling towards negative, the ray meets the positive face first, so the two crossings
      // swap and the normal points to +axis.
      if (t0 > t1) {
        std::swap(t0, t1);
        s = 1.0f;
      }
      if (t0 > enter) {
        enter = t0;
        axis = i;
        sign = s;
      }
      leave = std::min(leave, t1);
      // The ray must be within all three slabs at once. As `leave` starts at 1, a box beyond the
      // ray's end is dropped here too.
      if (enter > leave) return;
    }
    // `axis` stays -1 when no face is crossed after the start. On equal fractions the hit found
    // earlier is kept.
    if (inside || axis < 0 || enter >= m_closestHitFraction) return;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    // Bullet asks through a const call; the callback itself is ours and not const.
    auto& self = const_cast<RayCallback&>(*this);
    // m_collisionObject must be set along with the fraction, because hasHit() looks at that
    // pointer.
    self.m_closestHitFraction = enter;
    self.m_collisionObject = o;
    self.normal = t.getBasis() * n;
    self.child = -1;
  }
  // Bullet reports a hit nearer than the current fraction; storing and returning its fraction
  // narrows the rest of the search. A normal given in the object's frame is turned by its rotation
  // only. Without shape info there is no child and the index is -1.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
  const PhysicsWorld::Impl& world;
  QueryFilter filter;
  // World-space ends of the ray. They must equal the ones given to rayTest, or the fractions from
  // exactBox and from Bullet would not be comparable.
  btVector3 from_, to_;
  btVector3 normal{0, 0, 0};
  int child = -1;
};

// Keeps the closest hit of a moving convex shape. `object` stays null until something is hit,
// which is how sweep() recognises a miss.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const PhysicsWorld::Impl& w, const QueryFilter& f) : world(w), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    object = r.m_hitCollisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Taken without a transform: Bullet's convex sweep delivers this point in world space in spite
    // of the field's name.
    point = r.m_hitPointLocal;
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
  const PhysicsWorld::Impl& world;
  QueryFilter filter;
  const btCollisionObject* object = nullptr;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
  int child = -1;
};

// Collects each touched collider once, though Bullet may report several contact points for it.
// `start` marks where this query's hits begin in `out`, so entries the caller already had are
// neither compared nor changed.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const PhysicsWorld::Impl& w, const QueryFilter& f, const btCollisionObject* self,
                  std::vector<OverlapHit>& hits)
      : world(w), filter(f), probe(self), out(hits), start(hits.size()) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // A positive distance means the shapes are near but still apart.
    if (cp.getDistance() > 0.0f) return 0;
    // The probe can be on either side of the pair, so the other object and its child index are
    // picked by comparing pointers.
    bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    OverlapHit hit;
    world.fillHitIds(other, probeFirst ? index1 : index0, hit.collider, hit.body, hit.colliderUserId,
                     hit.bodyUserId);
    if (hit.collider.isNone()) return 0;
    // Duplicates are judged by collider, not by body: a body touched through three colliders gives
    // three hits.
    for (std::size_t i = start; i < out.size(); ++i) {
      if (out[i].collider == hit.collider) return 0;
    }
    out.push_back(hit);
    return 0;
  }
  const PhysicsWorld::Impl& world;
  QueryFilter filter;
  const btCollisionObject* probe;
  std::vector<OverlapHit>& out;
  std::size_t start;
};

// Distance at which a ray from `origin` along unit `dir` leaves the box, or a negative value if it misses.
float exitDistance(const btVector3& lo, const btVector3& hi, const btVector3& origin, const btVector3& dir) {
  // `enter` starts at 0, so a box wholly behind the origin has a negative `leave` and counts as a
  // miss, while an origin inside the box gives the way out. Along +x from 5 in a box from -1 to
  // 11, the crossings are -6 and 6 and the result is 6.
  float enter = 0.0f, leave = kUnbounded;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(dir[axis]) < 1e-12f) {
      if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return -1.0f;
      continue;
    }
    float t0 = (lo[axis] - origin[axis]) / dir[axis];
    float t1 = (hi[axis] - origin[axis]) / dir[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter <= leave ? leave : -1.0f;
}

}  // namespace

// Finds the nearest hit along the ray. The direction may have any non-zero length, since it is
// normalised first and distances are in world units. Bad input throws PhysicsError; a miss or a
// zero maxDistance returns nothing.
std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            const QueryFilter& filter) const {
  if (!finite(origin) || !finite(direction)) throw PhysicsError("raycast: origin or direction is not finite");
  float len = glm::length(direction);
  if (!(len > 0.0f)) throw PhysicsError("raycast: direction has zero length");
  // NaN needs its own test because it compares false with 0. Infinity is allowed and handled
  // below.
  if (std::isnan(maxDistance) || maxDistance < 0.0f) throw PhysicsError("raycast: maxDistance must be >= 0");
  btVector3 from = toBt(origin);
  btVector3 dir = toBt(direction / len);
  float reach = maxDistance;
  if (std::isinf(maxDistance)) {
    // An unbounded ray ends where it leaves the bounds of everything in the world: a huge finite end
    // would cost float precision in the hit distance.
    btVector3 lo, hi;
    impl_->broadphase->getBroadphaseAabb(lo, hi);
    // The margin keeps surfaces lying on the bounds short of the ray's end and gives a flat world
    // some thickness. Example: bounds 0 to 10 seen from x = -5 along +x become -1 to 11, so reach
    // is 16; a face at x = 0 is hit at fraction 0.3125, distance 5.
    lo -= btVector3(1, 1, 1);
    hi += btVector3(1, 1, 1);
    reach = exitDistance(lo, hi, from, dir);
    if (reach < 0.0f) return std::nullopt;
  }
  if (reach <= 0.0f) return std::nullopt;
  btVector3 to = from + dir * reach;
  RayCallback cb(*impl_, filter, from, to);
  impl_->world->rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  RayHit hit;
  hit.distance = cb.m_closestHitFraction * reach;
  hit.point = toGlm(from + dir * hit.distance);
  btVector3 n = cb.normal;
  // A zero normal is passed on as zero, as normalising it would divide by zero.
  if (n.length2() > 0) n.normalize();
  hit.normal = toGlm(n);
  impl_->fillHitIds(cb.m_collisionObject, cb.child, hit.collider, hit.body, hit.colliderUserId,
                    hit.bodyUserId);
  return hit;
}

// Appends the colliders the sphere touches to `out`, keeping what is there, and returns how many
// were added.
std::size_t PhysicsWorld::overlapSphere(glm::vec3 center, float radius, std::vector<OverlapHit>& out,
                                        const QueryFilter& filter) const {
  if (!finite(center)) throw PhysicsError("overlapSphere: center is not finite");
  // Written as a negated comparison so that NaN is refused too.
  if (!(radius > 0.0f) || !std::isfinite(radius))
    throw PhysicsError("overlapSphere: radius must be positive");
  btSphereShape sphere(radius);
  // A temporary object that is never added to the world. It and the sphere must outlive
  // contactTest, which reads them through pointers.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  std::size_t before = out.size();
  OverlapCallback cb(*impl_, filter, &probe, out);
  impl_->world->contactTest(&probe, cb);
  return out.size() - before;
}

std::vector<OverlapHit> PhysicsWorld::overlapSphere(glm::vec3 center, float radius,
                                                    const QueryFilter& filter) const {
  std::vector<OverlapHit> out;
  overlapSphere(center, radius, out, filter);
  return out;
}

// Moves a convex shape in a straight line from `from` to `to` and returns the first hit. The
// rotation stays that of `from` throughout, because `end` reuses it.
std::optional<SweepHit> PhysicsWorld::sweep(const ShapeDesc& shape, const Pose& from, glm::vec3 to,
                                            const QueryFilter& filter) const {
  if (!finite(from.position) || !finite(to)) throw PhysicsError("sweep: from or to is not finite");
  std::unique_ptr<btConvexShape> convex = makeConvexShape(shape, "sweep shape");
  btVector3 delta = toBt(to - from.position);
  float length = delta.length();
  // With no movement there is no sweep, so a shape already touching something reports nothing
  // here.
  if (length <= 0.0f) return std::nullopt;
  btTransform start = toBt(from);
  btTransform end(start.getRotation(), toBt(to));
  SweepCallback cb(*impl_, filter);
  impl_->world->convexSweepTest(convex.get(), start, end, cb);
  if (!cb.object) return std::nullopt;
  SweepHit hit;
  hit.fraction = cb.m_closestHitFraction;
  // The fraction is of the path: 0.25 of a path 8 long is a distance of 2.
  hit.distance = hit.fraction * length;
  hit.point = toGlm(cb.point);
  btVector3 n = cb.normal;
  if (n.length2() > 0) n.normalize();
  hit.normal = toGlm(n);
  impl_->fillHitIds(cb.object, cb.child, hit.collider, hit.body, hit.colliderUserId, hit.bodyUserId);
  return hit;
}

}  // namespace quelmo::physics
