// Collider shapes, compound bodies, and the collider half of PhysicsWorld's interface.

#include "platform/physics/world_impl.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace quelmo::physics {

// Turns collider descriptions into Bullet shapes and keeps them attached to bodies or to the
// static world. buildShape fills a record with a shape, its offset and its volume; solids are then
// merged into their body by rebuildBodyShape, while triggers and static colliders get a collision
// object of their own from addColliderObject. Bullet holds raw pointers to shapes and mesh data,
// so a record's keepAlive owns what its shape points into. Any change to a body's solids must pass
// through rebuildBodyShape before the old shape is released.
struct MeshData {
  // Held because the Bullet array below points straight into this mesh's vertices and indices.
  std::shared_ptr<const TriangleMesh> mesh;
  btTriangleIndexVertexArray array;
  // Declared last so it is destroyed first, while the array it reads still exists.
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

namespace {

// The same value as Bullet's own default collision margin.
constexpr float kDefaultMargin = 0.04f;

void requirePositive(float value, const char* field) {
  // The negated comparison rejects NaN along with zero and negative values.
  if (!(value > 0.0f) || !std::isfinite(value)) {
    throw PhysicsError(std::string(field) + " must be a positive finite number, got " +
                       std::to_string(value));
  }
}

void requireFinitePose(const Pose& p, const char* field) {
  // Components are tested before the length, so a non-finite value gets its own message and the
  // length test can assume real numbers.
  if (!finite(p.position) || !std::isfinite(p.rotation.x) || !std::isfinite(p.rotation.y) ||
      !std::isfinite(p.rotation.z) || !std::isfinite(p.rotation.w)) {
    throw PhysicsError(std::string(field) + " holds a non-finite value");
  }
  float len = glm::length(p.rotation);
  if (std::abs(len - 1.0f) > 1e-3f) {
    throw PhysicsError(std::string(field) + ".rotation must be a unit quaternion, its length is " +
                       std::to_string(len));
  }
}

// Bullet keeps the margin inside boxes and cylinders; a margin wider than the shape would turn it
// inside out, so thin shapes get a thinner margin.
float marginFor(float smallestHalfExtent) {
  // The cap takes over at a half extent of 0.2. A half extent of 0.05 gets a margin of 0.01, a
  // half extent of 1 gets 0.04.
  return std::min(kDefaultMargin, 0.2f * smallestHalfExtent);
}

// These two kinds are surfaces without volume. They are kept off dynamic bodies, refused as
// triggers, and must be the only solid of their body.
bool isStaticGeometry(const ShapeDesc& s) {
  return std::holds_alternative<MeshShape>(s) || std::holds_alternative<HeightFieldShape>(s);
}

// Checks the mesh fully and then builds the triangle tree over it. The pointer must not be null;
// buildShape tests that first.
std::shared_ptr<MeshData> buildMeshData(const std::shared_ptr<const TriangleMesh>& mesh) {
  const auto& m = *mesh;
  if (m.indices.empty() || m.indices.size() % 3 != 0) {
    throw PhysicsError("mesh.indices must hold a positive multiple of 3 indices, it holds " +
                       std::to_string(m.indices.size()));
  }
  for (std::size_t i = 0; i < m.indices.size(); ++i) {
    // Bullet follows indices without a bounds check, so one out of range would read past the
    // vertex array.
    if (m.indices[i] >= m.vertices.size()) {
      throw PhysicsError("mesh.indices[" + std::to_string(i) + "] = " + std::to_string(m.indices[i]) +
                         " is out of range (" + std::to_string(m.vertices.size()) + " vertices)");
    }
  }
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    if (!finite(m.vertices[i])) throw PhysicsError("mesh.vertices[" + std::to_string(i) + "] is not finite");
  }
  auto data = std::make_shared<MeshData>();
  // Bullet copies neither array, so the mesh has to live as long as the shape.
  data->mesh = mesh;
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(m.indices.size() / 3);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
  // Three 32-bit indices per triangle, 12 bytes, which matches PHY_INTEGER below.
  part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
  part.m_numVertices = static_cast<int>(m.vertices.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(m.vertices.data());
  part.m_vertexStride = sizeof(glm::vec3);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  data->array.addIndexedMesh(part, PHY_INTEGER);
  // Built over the array inside data, not a local one, because the shape keeps its address. The
  // mesh must already be in the array, since the constructor builds the tree at once.
  data->shape = std::make_unique<btBvhTriangleMeshShape>(&data->array, true, true);
  return data;
}

// Ties the field to its shape, because Bullet reads the heights in place. The shape is declared
// last and so is destroyed first.
struct HeightFieldHolder {
  std::shared_ptr<const HeightField> field;
  std::unique_ptr<btHeightfieldTerrainShape> shape;
};

// The scaled shape only wraps the unscaled one, so the shared data must outlive it.
struct ScaledMeshHolder {
  std::shared_ptr<MeshData> data;
  std::unique_ptr<btScaledBvhTriangleMeshShape> shape;
};

}  // namespace

// Builds a box, sphere, capsule or cylinder after checking its sizes. The second argument is the
// prefix for error messages, so they name the caller's field.
std::unique_ptr<btConvexShape> makeConvexShape(const ShapeDesc& shape, const char* what) {
  const std::string w = what;
  if (auto* box = std::get_if<BoxShape>(&shape)) {
    requirePositive(box->halfExtents.x, (w + ".halfExtents.x").c_str());
    requirePositive(box->halfExtents.y, (w + ".halfExtents.y").c_str());
    requirePositive(box->halfExtents.z, (w + ".halfExtents.z").c_str());
    auto s = std::make_unique<btBoxShape>(toBt(box->halfExtents));
    // For a box Bullet takes the margin out of the inside, so the outer size stays as described.
    s->setMargin(marginFor(std::min({box->halfExtents.x, box->halfExtents.y, box->halfExtents.z})));
    return s;
  }
  if (auto* sphere = std::get_if<SphereShape>(&shape)) {
    requirePositive(sphere->radius, (w + ".radius").c_str());
    return std::make_unique<btSphereShape>(sphere->radius);
  }
  if (auto* capsule = std::get_if<CapsuleShape>(&shape)) {
    requirePositive(capsule->radius, (w + ".radius").c_str());
    // The height is the full height including both caps, so anything below two radii has no valid
    // capsule. Exactly two radii is allowed and gives a sphere.
    if (!(capsule->height >= 2.0f * capsule->radius) || !std::isfinite(capsule->height)) {
      throw PhysicsError(w + ".height must be at least twice the radius (" + std::to_string(capsule->radius) +
                         "), got " + std::to_string(capsule->height));
    }
    // Bullet wants the distance between the cap centres: radius 0.5 and height 2 give 1.
    return std::make_unique<btCapsuleShape>(capsule->radius, capsule->height - 2.0f * capsule->radius);
  }
  if (auto* cylinder = std::get_if<CylinderShape>(&shape)) {
    requirePositive(cylinder->radius, (w + ".radius").c_str());
    requirePositive(cylinder->height, (w + ".height").c_str());
    // Bullet takes half extents here, with the cylinder's axis along y.
    btVector3 half(cylinder->radius, 0.5f * cylinder->height, cylinder->radius);
    auto s = std::make_unique<btCylinderShape>(half);
    s->setMargin(marginFor(std::min(cylinder->radius, 0.5f * cylinder->height)));
    return s;
  }
  throw PhysicsError(w +
                     " must be a box, sphere, capsule or cylinder (meshes and height fields are not convex)");
}

// Sets volume, offset, shape and owner of the shape. It may throw with the record half filled, so
// callers pass a fresh record and move it into its slot only on success.
void PhysicsWorld::Impl::buildShape(ColliderRecord& c) {
  const ShapeDesc& s = c.desc.shape;
  c.shapeOffset = btTransform::getIdentity();
  if (auto* box = std::get_if<BoxShape>(&s)) {
    // Half extents are half the side on three axes, hence the factor 8: halves of 0.5 give a
    // volume of 1.
    c.volume = 8.0f * box->halfExtents.x * box->halfExtents.y * box->halfExtents.z;
  } else if (auto* sphere = std::get_if<SphereShape>(&s)) {
    c.volume = 4.0f / 3.0f * std::numbers::pi_v<float> * sphere->radius * sphere->radius * sphere->radius;
  } else if (auto* capsule = std::get_if<CapsuleShape>(&s)) {
    float r = capsule->radius;
    // The straight part plus one whole sphere from the two caps. Radius 0.5 and height 2 give
    // about 0.785 + 0.524 = 1.309.
    c.volume = std::numbers::pi_v<float> * r * r * (capsule->height - 2.0f * r) +
               4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
  } else if (auto* cylinder = std::get_if<CylinderShape>(&s)) {
    c.volume = std::numbers::pi_v<float> * cylinder->radius * cylinder->radius * cylinder->height;
  } else {
    // Zero tells rebuildBodyShape to fall back from volume weights to equal weights.
    c.volume = 0.0f;
  }

  if (auto* mesh = std::get_if<MeshShape>(&s)) {
    if (!mesh->mesh) throw PhysicsError("collider.shape.mesh is empty");
    // A zero scale would flatten the mesh. Negative values pass this check.
    if (!finite(mesh->scale) || mesh->scale.x == 0.0f || mesh->scale.y == 0.0f || mesh->scale.z == 0.0f) {
      throw PhysicsError("collider.shape.scale must be finite and non-zero on every axis");
    }
    // The cache holds weak references keyed by the mesh's address, so colliders share one tree
    // while any of them lives. Once the last is gone, the lock fails and the tree is built again.
    std::shared_ptr<MeshData> data = meshCache[mesh->mesh.get()].lock();
    if (!data || data->mesh != mesh->mesh) {
      data = buildMeshData(mesh->mesh);
      meshCache[mesh->mesh.get()] = data;
    }
    // An unscaled mesh uses the shared shape directly; any other scale adds a thin wrapper that
    // still shares the tree.
    if (mesh->scale == glm::vec3(1.0f)) {
      c.shape = data->shape.get();
      c.keepAlive = data;
    } else {
      auto holder = std::make_shared<ScaledMeshHolder>();
      holder->data = data;
      holder->shape = std::make_unique<btScaledBvhTriangleMeshShape>(data->shape.get(), toBt(mesh->scale));
      c.shape = holder->shape.get();
      c.keepAlive = holder;
    }
    return;
  }
  if (auto* hf = std::get_if<HeightFieldShape>(&s)) {
    if (!hf->field) throw PhysicsError("collider.shape.field is empty");
    const HeightField& f = *hf->field;
    if (f.columns < 2 || f.rows < 2) {
      throw PhysicsError("height field needs at least 2 columns and 2 rows, got " +
                         std::to_string(f.columns) + " x " + std::to_string(f.rows));
    }
    // Bullet is given only the dimensions and a pointer, so a short array would be read past its
    // end. The product is taken in size_t to avoid int overflow.
    if (f.heights.size() != static_cast<std::size_t>(f.columns) * static_cast<std::size_t>(f.rows)) {
      throw PhysicsError("height field holds " + std::to_string(f.heights.size()) +
                         " heights, expected columns * rows = " +
                         std::to_string(static_cast<std::size_t>(f.columns) * f.rows));
    }
    requirePositive(f.spacingX, "height field spacingX");
    requirePositive(f.spacingZ, "height field spacingZ");
    // Bullet needs the height range up front; it sets the bounds and the vertical centre that the
    // offset below makes up for.
    float lo = f.heights[0], hi = f.heights[0];
    for (std::size_t i = 0; i < f.heights.size(); ++i) {
      if (!std::isfinite(f.heights[i]))
        throw PhysicsError("height field heights[" + std::to_string(i) + "] is not finite");
      lo = std::min(lo, f.heights[i]);
      hi = std::max(hi, f.heights[i]);
    }
    auto holder = std::make_shared<HeightFieldHolder>();
    holder->field = hf->field;
    // The 1 makes y the up axis. The grid has unit spacing until the scaling on the next line.
    holder->shape =
        std::make_unique<btHeightfieldTerrainShape>(f.columns, f.rows, f.heights.data(), lo, hi, 1, false);
    holder->shape->setLocalScaling(btVector3(f.spacingX, 1.0f, f.spacingZ));
    // Bullet centres the grid on its origin; ours starts at the origin.
    c.shapeOffset.setOrigin(
        btVector3(0.5f * (f.columns - 1) * f.spacingX, 0.5f * (lo + hi), 0.5f * (f.rows - 1) * f.spacingZ));
    c.shape = holder->shape.get();
    c.keepAlive = holder;
    return;
  }
  // The shared pointer remembers how to delete the shape, so keepAlive can own any kind while
  // c.shape stays a plain pointer.
  std::shared_ptr<btConvexShape> convex = makeConvexShape(s, "collider.shape");
  c.shape = convex.get();
  c.keepAlive = convex;
}

btTransform PhysicsWorld::Impl::colliderWorldTransform(const ColliderRecord& c) const {
  btTransform owner = c.body == BodyHandle::kNone ? toBt(c.staticPose) : toBt(bodyPose(bodies[c.body]));
  // Applied right to left: from Bullet's shape frame to the collider, then to its owner, then to
  // the world. The offset is the identity except for height fields.
  return owner * toBt(c.desc.local) * c.shapeOffset;
}

// Creates the collision object for a trigger or static collider; solids have none. A previous
// object must be removed first, because Bullet would keep a pointer to the one replaced here.
void PhysicsWorld::Impl::addColliderObject(ColliderRecord& c, std::uint32_t slot) {
  c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape);
  o.setUserIndex(static_cast<int>(slot));
  // Names the owning body, or -1 for a collider that belongs to the static world.
  o.setUserIndex3(c.body == BodyHandle::kNone ? -1 : static_cast<int>(c.body));
  o.setFriction(c.desc.friction);
  o.setRestitution(c.desc.restitution);
  ObjectKind kind = ObjectKind::StaticCollider;
  if (c.desc.trigger) {
    // A trigger on a static body counts as fixed, so setBodyType creates the object anew when the
    // type changes.
    bool follows = c.body != BodyHandle::kNone && bodies[c.body].desc.type != BodyType::Static;
    kind = follows ? ObjectKind::BodyTrigger : ObjectKind::Trigger;
  }
  o.setUserIndex2(static_cast<int>(kind));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  // Overlaps are still detected, but the solver does not push anything apart.
  if (c.desc.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.setWorldTransform(colliderWorldTransform(c));
  bool ownerEnabled = c.body == BodyHandle::kNone || bodies[c.body].enabled;
  // For a disabled owner the object is created but not registered; setEnabled builds and adds a
  // new one later.
  if (ownerEnabled) {
    world->addCollisionObject(&o, static_cast<int>(c.desc.layer), static_cast<int>(c.desc.collidesWith));
    // Static objects rest; a pair is only processed while one side is awake, as for static bodies.
    o.setActivationState(kind == ObjectKind::BodyTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.inWorld = true;
  }
}

// Does nothing for a solid, which has no object, so destroyBody and destroyCollider can call it
// for either kind.
void PhysicsWorld::Impl::removeColliderObject(ColliderRecord& c) {
  if (c.object && c.inWorld) world->removeCollisionObject(c.object.get());
  c.inWorld = false;
  c.object.reset();
}

namespace {

// Inertia of one collider about the body's centre of mass, along the body's axes. Only the
// diagonal is kept, because setMassProps accepts nothing more.
btVector3 diagonalInertia(const btTransform& local, const btCollisionShape* shape, float mass,
                          const btVector3& com) {
  btVector3 principal(0, 0, 0);
  shape->calculateLocalInertia(mass, principal);
  const btMatrix3x3& r = local.getBasis();
  btVector3 d = local.getOrigin() - com;
  btVector3 out;
  for (int row = 0; row < 3; ++row) {
    btScalar v = 0;
    // The diagonal of R * I * R^T. A quarter turn about z swaps the first two values, so (1, 2, 3)
    // becomes (2, 1, 3).
    for (int k = 0; k < 3; ++k) v += r[row][k] * r[row][k] * principal[k];
    out[row] = v;
  }
  // The parallel axis theorem: mass 2 at an offset of (3, 0, 0) adds (0, 18, 18).
  out += mass * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                          d.x() * d.x() + d.y() * d.y());
  return out;
}

}  // namespace

// Recomputes centre of mass, collision shape, frame and inertia from the current solids and
// description. It must run after any change to these, and it keeps the object's pose and its
// presence in the world.
void PhysicsWorld::Impl::rebuildBodyShape(BodyRecord& b) {
  // Read before frameLocal changes, since the pose is derived from it.
  const Pose pose = bodyPose(b);
  const bool dynamic = b.desc.type == BodyType::Dynamic;

  float totalVolume = 0.0f;
  glm::vec3 weighted(0.0f), plain(0.0f);
  for (std::uint32_t slot : b.solids) {
    const ColliderRecord& c = colliders[slot];
    totalVolume += c.volume;
    weighted += c.volume * c.desc.local.position;
    plain += c.desc.local.position;
  }
  glm::vec3 com(0.0f);
  // An explicit centre wins over the computed one.
  if (b.desc.centerOfMass) {
    com = *b.desc.centerOfMass;
  } else if (!b.solids.empty()) {
    // Volumes 1 and 3 at x = 0 and x = 4 give x = 3. If no solid has a volume, the plain average
    // of the positions is used, which also avoids dividing by zero.
    com = totalVolume > 0.0f ? weighted / totalVolume : plain / static_cast<float>(b.solids.size());
  }
  b.centerOfMass = com;

  std::unique_ptr<btCompoundShape> compound;
  btCollisionShape* shape = &emptyShape;
  // Bullet treats a rigid body's origin as its centre of mass, so the frame is shifted there while
  // its axes stay those of the object.
  btTransform frameLocal(btQuaternion::getIdentity(), toBt(com));
  if (b.solids.size() == 1) {
    const ColliderRecord& c = colliders[b.solids[0]];
    btTransform local = toBt(c.desc.local) * c.shapeOffset;
    bool aligned = local.getRotation().getAngleShortestPath() < 1e-5f &&
                   (local.getOrigin() - toBt(com)).length() < 1e-6f;
    // A lone shape can be used without a compound by moving the body's frame onto it. On a dynamic
    // body that is right only if the shape already sits unrotated on the centre of mass, since
    // mass and inertia are tied to this frame.
    if (!dynamic || aligned) {
      shape = c.shape;
      frameLocal = local;
    }
  }
  if (shape == &emptyShape && !b.solids.empty()) {
    // Without mass there is no centre to honour, so the object frame itself serves.
    if (!dynamic) frameLocal.setIdentity();
    compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    btTransform toFrame = frameLocal.inverse();
    for (std::uint32_t slot : b.solids) {
      const ColliderRecord& c = colliders[slot];
      // Children are stored relative to the new frame: with the centre of mass at x = 3, a child
      // at x = 4 is placed at x = 1.
      compound->addChildShape(toFrame * toBt(c.desc.local) * c.shapeOffset, c.shape);
    }
    shape = compound.get();
  }

  bool wasInWorld = b.inWorld;
  // Takes the body out before its shape and mass change, so Bullet drops the contact pairs made
  // with the old shape.
  if (wasInWorld) removeFromWorld(b);
  btRigidBody& rb = *b.rigid;
  rb.setCollisionShape(shape);
  // Comes after setCollisionShape because this assignment frees the previous compound, which the
  // rigid body pointed to until then.
  b.compound = std::move(compound);
  b.frameLocal = frameLocal;

  if (dynamic) {
    btVector3 inertia(0, 0, 0);
    if (b.solids.empty()) {
      // A body without solids still needs some inertia, or torques could not turn it; a tenth of
      // the mass per axis stands in.
      inertia.setValue(0.1f * b.desc.mass, 0.1f * b.desc.mass, 0.1f * b.desc.mass);
    } else {
      btVector3 comBt = toBt(com);
      for (std::uint32_t slot : b.solids) {
        const ColliderRecord& c = colliders[slot];
        // Mass is split by volume, so the shares add up to the whole: mass 8 over volumes 1 and 3
        // becomes 2 and 6.
        float share =
            totalVolume > 0.0f ? c.volume / totalVolume : 1.0f / static_cast<float>(b.solids.size());
        inertia += diagonalInertia(toBt(c.desc.local) * c.shapeOffset, c.shape, b.desc.mass * share, comBt);
      }
    }
    rb.setMassProps(b.desc.mass, inertia);
  } else {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
  }
  if (!b.solids.empty()) {
    // A rigid body has a single friction and restitution, so the first solid decides for all of
    // them.
    const ColliderRecord& first = colliders[b.solids[0]];
    rb.setFriction(first.desc.friction);
    rb.setRestitution(first.desc.restitution);
  }
  // Puts the object back at its old pose through the new frame, so moving the centre of mass does
  // not move the object. It moves the triggers too.
  placeBody(b, pose, true);
  // Brings the world-space inertia up to date at once, as addTorque may read it before the next
  // step.
  rb.updateInertiaTensor();
  applyLocks(b);
  applyContinuous(b);
  if (wasInWorld) addToWorld(b);
}

// ---- Public collider interface -------------------------------------------------------------------------

ColliderHandle PhysicsWorld::addCollider(BodyHandle bodyHandle, const ColliderDesc& desc) {
  BodyRecord* b = impl_->body(bodyHandle);
  // A dead body gives an empty handle; wrong input on a live body throws.
  if (!b) return {};
  requireFinitePose(desc.local, "collider.local");
  bool staticGeometry = isStaticGeometry(desc.shape);
  if (staticGeometry && !desc.trigger) {
    if (b->desc.type == BodyType::Dynamic) {
      throw PhysicsError(
          "a triangle mesh or height-field collider cannot go on a dynamic body; use a static or kinematic "
          "body");
    }
    if (!b->solids.empty()) {
      throw PhysicsError(
          "a triangle mesh or height-field collider must be the only solid collider of its body");
    }
  }
  // The reverse of the check above: nothing solid may join a mesh or height field. Triggers are
  // exempt because they do not enter the body's shape.
  if (!desc.trigger && b->solids.size() == 1 && isStaticGeometry(impl_->colliders[b->solids[0]].desc.shape)) {
    throw PhysicsError(
        "this body already holds a triangle mesh or height-field collider, which must be its only solid "
        "collider");
  }
  if (staticGeometry && desc.trigger) {
    throw PhysicsError("a trigger must be convex (box, sphere, capsule or cylinder)");
  }

  ColliderRecord fresh;
  fresh.desc = desc;
  impl_->buildShape(fresh);  // throws before anything is changed

  std::uint32_t slot;
  if (!impl_->freeColliders.empty()) {
    slot = impl_->freeColliders.back();
    impl_->freeColliders.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(impl_->colliders.size());
    impl_->colliders.emplace_back();
    b = impl_->body(bodyHandle);
  }
  ColliderRecord& c = impl_->colliders[slot];
  std::uint32_t generation = c.generation;
  c = std::move(fresh);
  // Puts back the slot's own generation, which the move overwrote, so handles to earlier colliders
  // in this slot stay stale.
  c.generation = generation;
  c.alive = true;
  c.body = bodyHandle.index;
  ++impl_->liveColliders;
  if (desc.trigger) {
    b->triggers.push_back(slot);
    if (b->triggers.size() == 1) impl_->bodiesWithTriggers.push_back(bodyHandle.index);
    // A trigger adds neither mass nor shape to the body, so no rebuild is needed.
    impl_->addColliderObject(c, slot);
  } else {
    b->solids.push_back(slot);
    impl_->rebuildBodyShape(*b);
  }
  return {slot, c.generation};
}

// Places a collider that belongs to no body. The final position is the given pose times the
// collider's local pose.
ColliderHandle PhysicsWorld::addStaticCollider(const Pose& pose, const ColliderDesc& desc) {
  requireFinitePose(pose, "static collider pose");
  requireFinitePose(desc.local, "collider.local");
  if (desc.trigger && isStaticGeometry(desc.shape)) {
    throw PhysicsError("a trigger must be convex (box, sphere, capsule or cylinder)");
  }
  ColliderRecord fresh;
  fresh.desc = desc;
  impl_->buildShape(fresh);
  std::uint32_t slot;
  if (!impl_->freeColliders.empty()) {
    slot = impl_->freeColliders.back();
    impl_->freeColliders.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(impl_->colliders.size());
    impl_->colliders.emplace_back();
  }
  ColliderRecord& c = impl_->colliders[slot];
  std::uint32_t generation = c.generation;
  c = std::move(fresh);
  c.generation = generation;
  c.alive = true;
  // Must be stored before addColliderObject, which places the object from it.
  c.staticPose = pose;
  ++impl_->liveColliders;
  impl_->addColliderObject(c, slot);
  return {slot, c.generation};
}

void PhysicsWorld::destroyCollider(ColliderHandle handle) {
  ColliderRecord* c = impl_->collider(handle);
  if (!c) return;
  if (c->body != BodyHandle::kNone) {
    BodyRecord& b = impl_->bodies[c->body];
    auto& list = c->desc.trigger ? b.triggers : b.solids;
    // Removed from the list first, so the rebuild below no longer sees this collider. The trigger
    // flag has to be read before desc is reset.
    list.erase(std::remove(list.begin(), list.end(), handle.index), list.end());
    if (!c->desc.trigger) impl_->rebuildBodyShape(b);  // before the shape goes away
  }
  impl_->removeColliderObject(*c);
  c->shape = nullptr;
  c->keepAlive.reset();
  c->desc = ColliderDesc{};
  c->alive = false;
  // Existing handles to the slot become stale here, before it goes on the free list.
  ++c->generation;
  c->body = BodyHandle::kNone;
  --impl_->liveColliders;
  impl_->freeColliders.push_back(handle.index);
}

bool PhysicsWorld::alive(ColliderHandle collider) const {
  return impl_->collider(collider) != nullptr;
}
std::size_t PhysicsWorld::colliderCount() const {
  return impl_->liveColliders;
}

BodyHandle PhysicsWorld::colliderBody(ColliderHandle handle) const {
  const ColliderRecord* c = impl_->collider(handle);
  // An empty handle means either a dead collider or one that belongs to the static world.
  if (!c || c->body == BodyHandle::kNone) return {};
  return impl_->bodyHandle(c->body);
}

std::uint64_t PhysicsWorld::userId(ColliderHandle handle) const {
  const ColliderRecord* c = impl_->collider(handle);
  return c ? c->desc.userId : 0;
}

bool PhysicsWorld::isTrigger(ColliderHandle handle) const {
  const ColliderRecord* c = impl_->collider(handle);
  return c && c->desc.trigger;
}

Pose PhysicsWorld::worldPose(ColliderHandle handle) const {
  const ColliderRecord* c = impl_->collider(handle);
  if (!c) return {};
  btTransform owner =
      c->body == BodyHandle::kNone ? toBt(c->staticPose) : toBt(impl_->bodyPose(impl_->bodies[c->body]));
  // Leaves out shapeOffset, so a height field reports the corner its grid starts from and not
  // Bullet's centred origin.
  return toPose(owner * toBt(c->desc.local));
}

Pose PhysicsWorld::localPose(ColliderHandle handle) const {
  const ColliderRecord* c = impl_->collider(handle);
  return c ? c->desc.local : Pose{};
}

void PhysicsWorld::setLocalPose(ColliderHandle handle, const Pose& local) {
  ColliderRecord* c = impl_->collider(handle);
  if (!c) return;
  requireFinitePose(local, "collider.local");
  c->desc.local = local;
  // Only triggers and static colliders have an object, and those can simply be moved. A solid is
  // part of its body's shape, so its move changes the centre of mass and inertia and needs a
  // rebuild.
  if (c->object) {
    c->object->setWorldTransform(impl_->colliderWorldTransform(*c));
    if (c->inWorld) impl_->world->updateSingleAabb(c->object.get());
  } else {
    impl_->rebuildBodyShape(impl_->bodies[c->body]);
  }
}

void PhysicsWorld::setStaticColliderPose(ColliderHandle handle, const Pose& pose) {
  ColliderRecord* c = impl_->collider(handle);
  // A collider on a body follows that body, so the call is ignored for it.
  if (!c || c->body != BodyHandle::kNone) return;
  requireFinitePose(pose, "static collider pose");
  // Stored first, because colliderWorldTransform computes the new place from staticPose.
  c->staticPose = pose;
  c->object->setWorldTransform(impl_->colliderWorldTransform(*c));
  if (c->inWorld) impl_->world->updateSingleAabb(c->object.get());
}

}  // namespace quelmo::physics
