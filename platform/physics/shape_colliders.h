#pragma once

// The convex collider components. Sizes are in the object's frame and scale with the object: a box by
// each axis, a sphere by the largest axis, a capsule or cylinder by its own axis for the height and the
// larger of the other two for the radius.

#include "platform/physics/collider.h"

namespace quelmo::physics {

// Axis of a capsule or cylinder in its object's frame.
enum class ShapeAxis : std::int32_t { X = 0, Y = 1, Z = 2 };

class BoxCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  static void reflect(TypeBuilder<BoxCollider>& t);
  Vec3 size{1.0f};  // edge lengths, > 0

 protected:
  ShapeDesc shape(Vec3 scale) override;
  ShapeKey shapeKey() const override { return {size.x, size.y, size.z, 0, 0, 0}; }
};

class SphereCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  static void reflect(TypeBuilder<SphereCollider>& t);
  float radius = 0.5f;

 protected:
  ShapeDesc shape(Vec3 scale) override;
  ShapeKey shapeKey() const override { return {radius, 0, 0, 0, 0, 0}; }
};

class CapsuleCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  static void reflect(TypeBuilder<CapsuleCollider>& t);
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included (at least 2 * radius)
  ShapeAxis direction = ShapeAxis::Y;

 protected:
  ShapeDesc shape(Vec3 scale) override;
  ShapeKey shapeKey() const override { return {radius, height, static_cast<float>(direction), 0, 0, 0}; }
  Quat shapeRotation() const override;
};

class CylinderCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "CylinderCollider";
  static void reflect(TypeBuilder<CylinderCollider>& t);
  float radius = 0.5f;
  float height = 2.0f;
  ShapeAxis direction = ShapeAxis::Y;

 protected:
  ShapeDesc shape(Vec3 scale) override;
  ShapeKey shapeKey() const override { return {radius, height, static_cast<float>(direction), 0, 0, 0}; }
  Quat shapeRotation() const override;
};

}  // namespace quelmo::physics
