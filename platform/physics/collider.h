#pragma once

// The base of the collider components. A collider joins the nearest Rigidbody on its object or above it
// (a compound body when there are several) and is static geometry without one. Its shape takes the
// object's world scale; `center` is an offset in the object's frame, scaled with it.
//
// A collider is in the world while it is enabled on an active object and its body (if any) is. Field
// writes by code take effect at the next physics step, or at once with refresh(); transform writes at
// once.

#include <array>
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/physics/physics_world.h"

namespace quelmo::physics {

class PhysicsSystem;
class Rigidbody;

class Collider : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Collider";
  // isTrigger, center, friction, bounciness.
  static void reflect(TypeBuilder<Collider>& t);

  ~Collider() override;

  // --- fields (content names) ---
  bool isTrigger = false;  // reports enter and exit, pushes nothing
  Vec3 center{0.0f};
  float friction = 0.5f;    // combined with the other side's by multiplication
  float bounciness = 0.0f;  // restitution, likewise

  // The body this collider is part of; null when static or not in the world.
  Rigidbody* attachedRigidbody() const { return attached_; }
  bool inWorld() const;
  ColliderHandle handle() const { return handle_; }
  // Rebuilds the collider from its fields now. Throws PhysicsError naming a bad field.
  void refresh();

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onTransformChanged() override;

 protected:
  Collider();
  // Cheap numbers that change whenever the shape's fields do (sizes, counts, versions).
  using ShapeKey = std::array<float, 6>;

  // The shape at the object's world scale (absolute values). Throws PhysicsError naming a bad field.
  virtual ShapeDesc shape(Vec3 scale) = 0;
  virtual ShapeKey shapeKey() const = 0;
  // Turn of the shape inside the object's frame (capsules and cylinders along x or z).
  virtual Quat shapeRotation() const { return kQuatIdentity; }
  // Called at each physics step: picks up field writes.
  virtual void sync();
  // The scene's world is going away: forget every handle into it.
  virtual void release();
  // Leaves the world now (the object is being destroyed, or the collider switched off).
  virtual void leave();

  PhysicsSystem& system();
  std::uint64_t id() const { return id_; }
  void enroll();
  void withdraw();

  bool isCharacter_ = false;  // a CharacterController: no body ever takes it in

 private:
  friend class PhysicsSystem;
  friend class Rigidbody;
  struct Applied {
    bool isTrigger = false;
    Vec3 center{0.0f};
    float friction = 0, bounciness = 0;
    ShapeKey key{};
    Vec3 scale{1.0f};
    Pose local;  // attached: pose within the body
  };
  // The nearest Rigidbody on this object or above it, if any.
  Rigidbody* owningBody() const;
  // (Re)joins the world as the fields and the hierarchy say: part of its body, static, or not at all.
  void join();
  PhysicsWorld* liveWorld() const;  // the world while the handle is alive in it
  bool matchesApplied() const;

  PhysicsSystem* system_ = nullptr;
  std::uint64_t id_ = 0;
  ColliderHandle handle_;
  Rigidbody* attached_ = nullptr;
  Applied applied_;
  ShapeDesc shape_;  // as last built, for the navigation builder
};

}  // namespace quelmo::physics
