#pragma once

// The engine's physics: one PhysicsWorld per scene, the Rigidbody, collider and CharacterController
// components that put scene objects into it, and the queries game code asks of it.
//
//   installPhysics(engine);                 // optional: physicsOf installs it with defaults on first use
//   auto hit = physicsOf(engine).raycast(origin, kVecDown);
//
// Each physics step of the frame loop (after the onPhysicsStep hooks) runs exactly one world step, then
// writes the moved bodies' poses to their objects (quietly: no transform notifications), then dispatches
// the step's contact and trigger events. Events go to the object that carries the collider's rigid body
// (or character) and, when it differs, to the collider's own object, on both sides; only components that
// may run receive them, each call guarded by the engine's failure policy.
//
// Transforms and bodies stay in step: writing an object's transform moves its body and colliders at once
// (queries see the move); a kinematic body follows its transform over the next step, pushing what is in
// the way.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"
#include "platform/physics/physics_world.h"

namespace quelmo::physics {

class Collider;
class Rigidbody;
class CharacterController;
struct TriangleMesh;

struct PhysicsSettings {
  Vec3 gravity{0.0f, -9.81f, 0.0f};
};

// Whether a query sees trigger volumes. The default queries do not.
enum class Triggers : std::uint8_t { Ignore, Hit };

// The first hit of a ray. The pointers stay valid until the end of the frame (components are freed only
// at the deferred destroy); hold a Ref to keep one longer.
struct RaycastHit {
  float distance = 0.0f;  // from the ray's origin
  Vec3 point{0.0f};
  Vec3 normal{0.0f};               // of the surface hit, facing the ray's origin
  Collider* collider = nullptr;    // the collider component hit (a CharacterController is one)
  Rigidbody* rigidbody = nullptr;  // the rigid body it belongs to; null for static colliders and characters
  SceneObject* object = nullptr;   // the object carrying its rigid body (or character), else its own object
};

// A solid collider without a body, as the navigation mesh builder reads it.
struct StaticShape {
  ShapeDesc shape;  // at the object's scale
  Pose pose;        // world pose of the shape
  const Collider* collider = nullptr;
};

class PhysicsSystem : public EngineSystem {
 public:
  explicit PhysicsSystem(Engine& engine, PhysicsSettings settings = {});
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  Engine& engine() const { return engine_; }
  // The current scene's world, made on first use (the engine's first scene is never "started").
  PhysicsWorld& world();
  bool hasWorld() const { return world_ != nullptr; }
  Vec3 gravity() const { return settings_.gravity; }
  void setGravity(Vec3 gravity);

  // --- queries (they see every transform write at once) ---
  // First hit along the ray; `direction` need not be unit (zero throws PhysicsError). A ray that starts
  // inside a collider does not hit that collider.
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = kUnbounded,
                                    Triggers triggers = Triggers::Ignore);
  // Every collider overlapping the sphere, once each: an object with two colliders there appears twice.
  std::vector<Collider*> overlapSphere(Vec3 center, float radius, Triggers triggers = Triggers::Ignore);
  // The solid static colliders of the current scene in hierarchy order (what a navigation mesh is built
  // from).
  std::vector<StaticShape> staticShapes();
  // World steps run in the current scene's world.
  std::uint64_t stepCount() const;

  // A shared triangle mesh of a primitive in its default size: "box" (1 x 1 x 1), "sphere" (radius 0.5),
  // "cylinder" and "capsule" (radius 0.5, height 2, along y), "plane" (10 x 10 facing +y), "quad" (1 x 1
  // in the xy plane facing -z). Null for any other name.
  std::shared_ptr<const TriangleMesh> primitiveMesh(const std::string& name);

  // --- the frame loop ---
  void physicsStep() override;
  void sceneStarting(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void objectDestroying(SceneObject& object) override;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;

  enum class SlotKind : std::uint8_t { Body, Collider };
  struct Slot {
    Component* component = nullptr;
    std::uint32_t generation = 1;
    SlotKind kind = SlotKind::Body;
  };
  // User ids of the world's bodies and colliders: (generation << 32) | (index + 1); 0 is none.
  std::uint64_t enroll(Component& c, SlotKind kind);
  void withdraw(std::uint64_t id);
  Component* resolve(std::uint64_t id) const;
  Collider* colliderOf(std::uint64_t id) const;
  // The object a contact or hit reports for a side: its body's (or character's) object, else the
  // collider's own.
  SceneObject* sideObject(Collider* collider, std::uint64_t bodyId) const;

  void dispatchEvents(const StepEvents& events);
  void releaseAll();

  Engine& engine_;
  PhysicsSettings settings_;
  std::unique_ptr<PhysicsWorld> world_;
  const Scene* worldScene_ = nullptr;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<std::pair<std::string, std::shared_ptr<const TriangleMesh>>> primitives_;
  struct PoseWrite {
    int depth;
    Rigidbody* body;
    Pose pose;
  };
  std::vector<PoseWrite> poseWrites_;  // of the last step, kept for its capacity
};

// Adds the physics system (once; later calls return it and ignore `settings`).
PhysicsSystem& installPhysics(Engine& engine, PhysicsSettings settings = {});
// The engine's physics system; installs it with default settings on first use.
PhysicsSystem& physicsOf(Engine& engine);

// Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, CylinderCollider, MeshCollider,
// TerrainCollider, CharacterController, ConeTwistJoint and HingeJoint. The executable calls it with every folder's.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::physics
