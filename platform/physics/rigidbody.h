#pragma once

// A simulated body on a scene object. Its shape is the compound of the enabled colliders on its object and
// on the children below it (down to the next Rigidbody); without colliders it still falls and takes
// forces. After each physics step the body writes its pose to its object; writing the object's transform
// moves the body at once (a kinematic body moves there over the next step, deriving the velocity that
// pushes what is in the way).
//
// Lifecycle: the body enters the world when the component is enabled on an active object and leaves it
// (keeping its settings and velocity) when either is switched off. Destroying the component alone hands
// its colliders back to the next body up, or makes them static.
//
// The fields are settings: values from content are in place before the body is made; writes by code take
// effect at the next physics step, or at once with applySettings() or any of the calls below.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/physics/physics_world.h"

namespace quelmo::physics {

class Collider;
class PhysicsSystem;

class Rigidbody : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Rigidbody";
  static void reflect(TypeBuilder<Rigidbody>& t);

  Rigidbody();
  ~Rigidbody() override;

  // --- fields (content names) ---
  float mass = 1.0f;          // > 0
  float drag = 0.0f;          // >= 0; v = v / (1 + drag * dt) per step
  float angularDrag = 0.05f;  // >= 0
  bool useGravity = true;
  bool isKinematic = false;  // moved only by its transform; nothing pushes it
  // Motion locks in world axes: no velocity along a frozen axis from gravity, forces or contacts.
  bool freezePositionX = false;
  bool freezePositionY = false;
  bool freezePositionZ = false;
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;
  bool continuous = false;  // sweeps its motion each step (fast projectiles)

  // --- state (world axes; angular values in radians per second) ---
  Vec3 velocity() const;
  // The frozen part is dropped; ignored for kinematic bodies, whose velocity comes from their moves.
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // Velocity of the body's material point at a world point.
  Vec3 pointVelocity(Vec3 worldPoint) const;
  // Object frame; automatic (the colliders' volume-weighted centre) until set.
  Vec3 centerOfMass() const;
  void setCenterOfMass(Vec3 local);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;
  bool isSleeping() const;
  void wakeUp();

  // --- forces: they accumulate during the frame's physics hooks and act in the next step ---
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force, Space space = Space::World);
  void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force) {
    addForce(force, mode, Space::Local);
  }
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force, Space space = Space::World);
  void addRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force) {
    addTorque(torque, mode, Space::Local);
  }
  // A world force at a world point: the force at the centre of mass plus its torque about it.
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

  // Pushes field changes to the body now. Throws PhysicsError for a bad value (naming it).
  void applySettings();
  // In the world now (enabled on an active object, not being destroyed).
  bool inWorld() const;
  BodyHandle handle() const { return body_; }
  // The colliders that make up the body, in the order they joined.
  const std::vector<Collider*>& colliders() const { return colliders_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onTransformChanged() override;

 private:
  friend class PhysicsSystem;
  friend class Collider;
  struct Applied {
    float mass = 0, drag = 0, angularDrag = 0;
    bool useGravity = false, isKinematic = false, continuous = false;
    MotionLocks locks;
  };
  PhysicsSystem& system();
  PhysicsWorld* liveWorld() const;
  MotionLocks locks() const;
  void makeBody();
  // Colliders below this body that are waiting for it, or belong to it, (re)join it.
  void adoptColliders();
  // Drops the body; its colliders lose their handles (they rejoin elsewhere unless `rejoin` is false).
  void dropBody(bool rejoin);
  void release();  // the scene's world is going away

  PhysicsSystem* system_ = nullptr;
  std::uint64_t id_ = 0;
  BodyHandle body_;
  Applied applied_;
  std::vector<Collider*> colliders_;
  bool dying_ = false;  // in onDestroy: colliders no longer take it as their body
};

}  // namespace quelmo::physics
