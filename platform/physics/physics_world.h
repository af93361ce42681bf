#pragma once

// One rigid-body world per scene, on Bullet. Engine-independent: a scene binding maps its objects'
// transforms and components onto the bodies and colliders here through handles and user ids.
//
// Time: step() advances exactly one fixed step of kStep seconds, no hidden sub-steps.
// Threading: one thread; nothing here is called from inside Bullet, so any call is allowed between steps,
// including while reading the events of the last step.

#include "platform/physics/joint_desc.h"
#include "platform/physics/physics_events.h"
#include "platform/physics/physics_queries.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/raycast_vehicle.h"
#include "platform/physics/shape_desc.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quelmo::physics {

struct WorldSettings {
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
};

class PhysicsWorld {
 public:
  static constexpr float kStep = 0.02f;  // seconds per step

  explicit PhysicsWorld(const WorldSettings& settings = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Applies the forces accumulated since the last step, drag, then one Bullet step; returns the events
  // of this step (valid until the next call).
  const StepEvents& step();
  std::uint64_t stepCount() const;

  glm::vec3 gravity() const;
  void setGravity(glm::vec3 gravity);  // bodies with gravity off keep none

  // ---- Bodies -----------------------------------------------------------------------------------------
  // Throws PhysicsError for a bad description (dynamic with mass <= 0, negative drag, non-finite pose).
  BodyHandle createBody(const BodyDesc& desc);
  void destroyBody(BodyHandle body);  // destroys its colliders and triggers too
  bool alive(BodyHandle body) const;
  std::size_t bodyCount() const;

  BodyType bodyType(BodyHandle body) const;
  void setBodyType(BodyHandle body, BodyType type);  // a dynamic body needs a positive mass

  // A disabled body leaves the world (no contacts, triggers or queries see it; it does not move) and keeps
  // its settings; its pairs end silently.
  void setEnabled(BodyHandle body, bool enabled);
  bool enabled(BodyHandle body) const;

  // Pose of the object frame. Setting it updates the bounding box at once, so the next query sees it.
  // Dynamic and static bodies jump there (velocity kept). A kinematic body is moved there over the next
  // step: its velocity becomes the pose change divided by the step, so it pushes what is in the way.
  Pose pose(BodyHandle body) const;
  void setPose(BodyHandle body, const Pose& pose);
  // Jump without deriving a velocity, for kinematic bodies too (respawn, scene placement).
  void teleport(BodyHandle body, const Pose& pose);

  float mass(BodyHandle body) const;
  void setMass(BodyHandle body, float mass);  // > 0; rebuilds inertia
  float drag(BodyHandle body) const;
  void setDrag(BodyHandle body, float drag);  // >= 0
  float angularDrag(BodyHandle body) const;
  void setAngularDrag(BodyHandle body, float angularDrag);  // >= 0

  // Object frame. setCenterOfMass fixes it; resetCenterOfMass goes back to the colliders' centre.
  glm::vec3 centerOfMass(BodyHandle body) const;
  glm::vec3 worldCenterOfMass(BodyHandle body) const;
  void setCenterOfMass(BodyHandle body, glm::vec3 local);
  void resetCenterOfMass(BodyHandle body);

  // Velocity of the centre of mass and angular velocity, world axes (radians per second). Writing wakes
  // the body; the locked part of a written velocity is dropped. Kinematic velocities are derived from
  // their poses, so writing one is ignored.
  glm::vec3 velocity(BodyHandle body) const;
  void setVelocity(BodyHandle body, glm::vec3 velocity);
  glm::vec3 angularVelocity(BodyHandle body) const;
  void setAngularVelocity(BodyHandle body, glm::vec3 angularVelocity);
  glm::vec3 pointVelocity(BodyHandle body, glm::vec3 worldPoint) const;

  bool useGravity(BodyHandle body) const;
  void setUseGravity(BodyHandle body, bool on);
  MotionLocks locks(BodyHandle body) const;
  void setLocks(BodyHandle body, const MotionLocks& locks);
  bool continuous(BodyHandle body) const;
  void setContinuous(BodyHandle body, bool on);
  bool sleeping(BodyHandle body) const;
  void wake(BodyHandle body);
  std::uint64_t userId(BodyHandle body) const;

  // Forces and torques accumulate until the next step (see ForceMode). Only dynamic bodies react.
  void addForce(BodyHandle body, glm::vec3 force, ForceMode mode = ForceMode::Force,
                Space space = Space::World);
  void addTorque(BodyHandle body, glm::vec3 torque, ForceMode mode = ForceMode::Force,
                 Space space = Space::World);
  // A world force at a world point: the force at the centre of mass plus the torque about it.
  void addForceAtPosition(BodyHandle body, glm::vec3 force, glm::vec3 worldPoint,
                          ForceMode mode = ForceMode::Force);

  // ---- Colliders --------------------------------------------------------------------------------------
  // Attaches a collider to a body (a compound body once there are several). Throws PhysicsError for a
  // bad shape; returns none for a dead body.
  ColliderHandle addCollider(BodyHandle body, const ColliderDesc& desc);
  // A collider with no body: static geometry (or a static trigger) placed at pose * desc.local.
  ColliderHandle addStaticCollider(const Pose& pose, const ColliderDesc& desc);
  void destroyCollider(ColliderHandle collider);
  bool alive(ColliderHandle collider) const;
  std::size_t colliderCount() const;

  BodyHandle colliderBody(ColliderHandle collider) const;  // none for a static collider
  std::uint64_t userId(ColliderHandle collider) const;
  bool isTrigger(ColliderHandle collider) const;
  Pose worldPose(ColliderHandle collider) const;
  Pose localPose(ColliderHandle collider) const;
  void setLocalPose(ColliderHandle collider, const Pose& local);
  // Moves a static collider (the pose its local offset is applied to); ignored for attached colliders,
  // which follow their body.
  void setStaticColliderPose(ColliderHandle collider, const Pose& pose);

  // ---- Joints (joint_desc.h) -------------------------------------------------------------------------
  // Ties two bodies together. It acts while both bodies are in the world (enabled) and waits, kept,
  // while either is not; destroying either body destroys it. Throws PhysicsError for a dead or repeated
  // body, a non-finite frame or limits out of range (naming the value).
  JointHandle createJoint(const JointDesc& desc);
  void destroyJoint(JointHandle joint);
  bool alive(JointHandle joint) const;
  // Alive and acting: both bodies are in the world.
  bool jointActive(JointHandle joint) const;
  std::size_t jointCount() const;

  // ---- Queries ----------------------------------------------------------------------------------------
  // First hit along the ray (direction need not be unit; zero length throws PhysicsError). A ray that
  // starts inside a collider does not hit that collider.
  std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kUnbounded,
                                const QueryFilter& filter = {}) const;
  // Every collider overlapping the sphere, once each (a body with two colliders there appears twice).
  // Appends to out; returns the number appended.
  std::size_t overlapSphere(glm::vec3 center, float radius, std::vector<OverlapHit>& out,
                            const QueryFilter& filter = {}) const;
  std::vector<OverlapHit> overlapSphere(glm::vec3 center, float radius, const QueryFilter& filter = {}) const;
  // First hit of a convex shape (box, sphere, capsule, cylinder) moved from `from` to `to` without
  // rotating. Throws PhysicsError for a mesh or height field.
  std::optional<SweepHit> sweep(const ShapeDesc& shape, const Pose& from, glm::vec3 to,
                                const QueryFilter& filter = {}) const;

  // ---- Raycast vehicles (raycast_vehicle.h) -----------------------------------------------------------
  // Wheels on a dynamic body. Throws PhysicsError for a dead body or a bad wheel (naming it). Destroying
  // the body destroys its vehicles.
  VehicleHandle createVehicle(BodyHandle chassis, const VehicleDesc& desc);
  void destroyVehicle(VehicleHandle vehicle);
  bool alive(VehicleHandle vehicle) const;
  int wheelCount(VehicleHandle vehicle) const;  // 0 for a dead handle
  // Kept until changed; acts from the next step.
  void setWheelControl(VehicleHandle vehicle, int wheel, const WheelControl& control);
  // After the last step; a default state for a dead handle or a wheel out of range.
  WheelState wheelState(VehicleHandle vehicle, int wheel) const;
  // Replaces a wheel's tyre (a handling change, damage). Throws PhysicsError for a bad value.
  void setTyre(VehicleHandle vehicle, int wheel, const TyreDesc& tyre);
  // Stops every wheel's spin and puts the suspensions at rest (after a teleport or a repair).
  void resetWheels(VehicleHandle vehicle);

  struct Impl;

 private:
  friend class CharacterMotor;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quelmo::physics
