#pragma once

// Descriptions of collider shapes and of the bodies and colliders built from them (settings only; the
// runtime state lives in PhysicsWorld).

#include "platform/physics/physics_types.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quelmo::physics {

// Triangle soup. Triangles wind counter-clockwise seen from their front side: rays and sweeps do not hit
// a triangle from behind, so a ray that starts inside a closed mesh does not hit that mesh.
struct TriangleMesh {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
};

// Regular grid of heights. Sample (column c, row r) lies at local (c * spacingX, heights[r * columns + c],
// r * spacingZ): the grid starts at the collider's local origin and extends along +x and +z.
struct HeightField {
  int columns = 0;  // samples along x, at least 2
  int rows = 0;     // samples along z, at least 2
  float spacingX = 1.0f;
  float spacingZ = 1.0f;
  std::vector<float> heights;  // rows * columns values, row by row
};

struct BoxShape {
  glm::vec3 halfExtents{0.5f};
};
struct SphereShape {
  float radius = 0.5f;
};
// Along the local y axis; height is end to end, caps included (at least 2 * radius).
struct CapsuleShape {
  float radius = 0.5f;
  float height = 2.0f;
};
// Along the local y axis.
struct CylinderShape {
  float radius = 0.5f;
  float height = 2.0f;
};
// Static geometry only: allowed as a static collider, or as the only collider of a static or kinematic
// body. The mesh is shared, never copied; colliders of the same mesh share one acceleration structure.
struct MeshShape {
  std::shared_ptr<const TriangleMesh> mesh;
  glm::vec3 scale{1.0f};
};
// Static geometry only, like MeshShape.
struct HeightFieldShape {
  std::shared_ptr<const HeightField> field;
};

using ShapeDesc =
    std::variant<BoxShape, SphereShape, CapsuleShape, CylinderShape, MeshShape, HeightFieldShape>;

struct ColliderDesc {
  ShapeDesc shape = BoxShape{};
  Pose local;            // offset and rotation within the body (or within the static collider's pose)
  bool trigger = false;  // a volume that reports enter/exit and never pushes anything
  std::uint64_t userId = 0;
  // Friction and restitution are combined by multiplication of the two sides. A body uses the values of
  // its first solid collider.
  float friction = 0.5f;
  float restitution = 0.0f;
  // Filter bits of a static collider or a trigger (each is its own object); attached solid colliders
  // use their body's bits.
  LayerMask layer = kDefaultLayer;
  LayerMask collidesWith = kAllLayers;
};

struct BodyDesc {
  BodyType type = BodyType::Dynamic;
  Pose pose;          // pose of the object frame the colliders are placed in
  float mass = 1.0f;  // dynamic bodies: > 0
  // Linear and angular drag, >= 0, applied once per step after the step's forces and gravity:
  // v = (v + dv) / (1 + drag * dt). Under gravity alone the speed tends to g / drag.
  float drag = 0.0f;
  float angularDrag = 0.05f;
  // In the object frame. Unset: the volume-weighted centre of the solid colliders (the origin while
  // there are none).
  std::optional<glm::vec3> centerOfMass;
  bool useGravity = true;
  MotionLocks locks;
  bool continuous = false;  // sweep this body's motion each step, for fast projectiles
  glm::vec3 velocity{0.0f};
  glm::vec3 angularVelocity{0.0f};
  std::uint64_t userId = 0;
  LayerMask layer = kDefaultLayer;
  LayerMask collidesWith = kAllLayers;
};

}  // namespace quelmo::physics
