#pragma once

// Internal state of PhysicsWorld. Not part of the public interface: only this folder includes it.

#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quelmo::physics {

inline btVector3 toBt(glm::vec3 v) {
  return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 toGlm(const btVector3& v) {
  return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(glm::quat q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat toGlm(const btQuaternion& q) {
  return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform toBt(const Pose& p) {
  return btTransform(toBt(p.rotation), toBt(p.position));
}
inline Pose toPose(const btTransform& t) {
  return Pose{toGlm(t.getOrigin()), toGlm(t.getRotation())};
}
inline bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// What a Bullet collision object stands for. Stored in its user index 2; user index 1 is the slot of the
// owner (body slot for bodies, collider slot for the others); user index 3 is the slot of the body a
// trigger is attached to, or -1.
enum class ObjectKind : int {
  StaticBody = 0,
  DynamicBody = 1,
  KinematicBody = 2,
  StaticCollider = 3,  // a collider with no body
  Trigger = 4,         // a trigger with no body, or on a static body
  BodyTrigger = 5,     // a trigger following a dynamic or kinematic body
};

inline ObjectKind kindOf(const btCollisionObject* o) {
  return static_cast<ObjectKind>(o->getUserIndex2());
}
inline bool isBodyKind(ObjectKind k) {
  return k <= ObjectKind::KinematicBody;
}
inline bool isTriggerKind(ObjectKind k) {
  return k == ObjectKind::Trigger || k == ObjectKind::BodyTrigger;
}

// Decides which broadphase pairs exist: explicit rules per kind (Bullet's defaults would mask kinematic
// bodies against everything static, triggers included), then the layer bits.
class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct ColliderRecord {
  std::uint32_t generation = 1;
  bool alive = false;
  ColliderDesc desc;
  btCollisionShape* shape = nullptr;                     // owned through keepAlive
  std::shared_ptr<void> keepAlive;                       // the shape and, for meshes, the shared mesh data
  btTransform shapeOffset = btTransform::getIdentity();  // Bullet centres height fields on their origin
  float volume = 0.0f;
  std::uint32_t body = BodyHandle::kNone;
  Pose staticPose;                            // colliders without a body
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers: their own object
  bool inWorld = false;
};

struct BodyRecord {
  std::uint32_t generation = 1;
  bool alive = false;
  bool enabled = true;
  bool inWorld = false;
  BodyDesc desc;  // type, mass, drag, locks, ... as last set
  std::unique_ptr<btRigidBody> rigid;
  std::unique_ptr<btCompoundShape> compound;            // when the colliders cannot be used directly
  btTransform frameLocal = btTransform::getIdentity();  // object frame -> Bullet body frame
  glm::vec3 centerOfMass{0.0f};                         // object frame, in use
  std::vector<std::uint32_t> solids;                    // collider slots, in compound child order
  std::vector<std::uint32_t> triggers;
  // Velocity changes accumulated by addForce/addTorque, applied before the next step.
  btVector3 pendingLinear{0, 0, 0};
  btVector3 pendingAngular{0, 0, 0};
  bool pending = false;
  // Velocities entering the last step (after forces and drag), for the impact velocity of new contacts.
  btVector3 preLinear{0, 0, 0};
  btVector3 preAngular{0, 0, 0};
  std::vector<std::uint32_t> joints;  // joint slots that name this body
};

struct JointRecord {
  std::uint32_t generation = 1;
  bool alive = false;
  JointDesc desc;
  std::unique_ptr<btTypedConstraint> constraint;  // made each time the joint enters the world
};

struct TouchingPair {
  ColliderHandle a, b;  // a is on the manifold's body 0 side when the pair began
  std::uint64_t lastSeen = 0;
  bool trigger = false;
};

struct MeshData;       // shared acceleration structure of one TriangleMesh
struct VehicleRecord;  // vehicle_impl.h

struct PhysicsWorld::Impl {
  explicit Impl(const WorldSettings& settings);
  ~Impl();

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  PairFilter pairFilter;
  btCompoundShape emptyShape{false, 0};  // stand-in for bodies without solid colliders
  glm::vec3 gravity{0.0f};

  std::vector<BodyRecord> bodies;
  std::vector<JointRecord> joints;
  std::vector<std::uint32_t> freeJoints;
  std::size_t liveJoints = 0;
  std::vector<std::uint32_t> freeBodies;
  std::vector<ColliderRecord> colliders;
  std::vector<std::uint32_t> freeColliders;
  std::size_t liveBodies = 0;
  std::size_t liveColliders = 0;
  std::vector<std::uint32_t> bodiesWithTriggers;  // may hold stale slots; checked when used

  std::unordered_map<const TriangleMesh*, std::weak_ptr<MeshData>> meshCache;
  std::vector<std::unique_ptr<VehicleRecord>> vehicles;  // slots; dead ones are reused

  std::uint64_t steps = 0;
  StepEvents events;
  std::unordered_map<std::uint64_t, TouchingPair> touching;

  // Handle resolution; null for a dead handle.
  BodyRecord* body(BodyHandle h);
  const BodyRecord* body(BodyHandle h) const;
  ColliderRecord* collider(ColliderHandle h);
  const ColliderRecord* collider(ColliderHandle h) const;
  BodyHandle bodyHandle(std::uint32_t slot) const { return {slot, bodies[slot].generation}; }
  ColliderHandle colliderHandle(std::uint32_t slot) const { return {slot, colliders[slot].generation}; }

  // Bodies (world_bodies.cpp).
  Pose bodyPose(const BodyRecord& b) const;
  void placeBody(BodyRecord& b, const Pose& pose, bool keepInterpolation);
  void addToWorld(BodyRecord& b);
  void removeFromWorld(BodyRecord& b);
  void applyBodyType(BodyRecord& b);
  void applyLocks(BodyRecord& b);
  void applyContinuous(BodyRecord& b);
  void applyGravity(BodyRecord& b);
  void syncTriggers(const BodyRecord& b);
  ObjectKind bodyKind(const BodyRecord& b) const;

  // Joints (world_joints.cpp): a joint is in Bullet's world exactly while both its bodies are.
  JointRecord* joint(JointHandle h);
  const JointRecord* joint(JointHandle h) const;
  void jointsEnter(BodyRecord& b);  // after b entered the world
  void jointsLeave(BodyRecord& b);  // before b leaves it
  void destroyJointsOf(BodyRecord& b);
  void releaseJoint(std::uint32_t slot);

  // Colliders and shapes (world_colliders.cpp).
  void buildShape(ColliderRecord& c);
  void rebuildBodyShape(BodyRecord& b);  // after colliders, centre of mass or mass changed
  void addColliderObject(ColliderRecord& c, std::uint32_t slot);
  void removeColliderObject(ColliderRecord& c);
  btTransform colliderWorldTransform(const ColliderRecord& c) const;

  // Events (world_events.cpp).
  void preStep();
  void postStep();
  std::uint32_t colliderSlotOf(const btCollisionObject* o, int childIndex) const;
  bool ownerEnabled(ColliderHandle h) const;

  // Vehicles (raycast_vehicle.cpp).
  VehicleRecord* vehicle(VehicleHandle h) const;
  void releaseVehicle(VehicleRecord& v);
  void releaseVehiclesOf(BodyHandle chassis);

  // Queries (world_queries.cpp).
  bool queryAccepts(const btCollisionObject* o, const QueryFilter& f) const;
  void fillHitIds(const btCollisionObject* o, int childIndex, ColliderHandle& collider, BodyHandle& body,
                  std::uint64_t& colliderUserId, std::uint64_t& bodyUserId) const;
};

// Builds a convex Bullet shape for a query or the character (box, sphere, capsule, cylinder).
std::unique_ptr<btConvexShape> makeConvexShape(const ShapeDesc& shape, const char* what);

}  // namespace quelmo::physics
