/*
 * Turns the size fields of the collider components into shape descriptions for the physics world.
 * Each shape() checks its fields, throwing a PhysicsError that names the bad one, and then applies
 * the object's scale. Capsules and cylinders are always described along local y; shapeRotation()
 * supplies the turn onto the chosen direction.
 */
#include "platform/physics/shape_colliders.h"

#include "platform/core/type_registry.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quelmo::physics {

namespace {

std::string text(float v) {
  // std::to_string gives six decimals: 0.5 comes out as "0.500000" and is cut to "0.5", while 2 is
  // cut to "2." and then loses the point.
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

void requirePositiveSize(float v, const char* field) {
  // Written as !(v > 0) so that NaN fails too; infinity passes that test and is caught by
  // isfinite.
  if (!(v > 0.0f) || !std::isfinite(v))
    throw PhysicsError(std::string(field) + " must be positive, got " + text(v));
}

int axisIndex(ShapeAxis a) {
  int i = static_cast<int>(a);
  if (i < 0 || i > 2) throw PhysicsError("direction must be 0 (x), 1 (y) or 2 (z), got " + std::to_string(i));
  return i;
}

// Radius and height of a round shape along `axis` at the object's scale.
std::pair<float, float> roundSize(float radius, float height, ShapeAxis axis, Vec3 scale) {
  requirePositiveSize(radius, "radius");
  requirePositiveSize(height, "height");
  int a = axisIndex(axis);
  // The modulo picks the two other axes. Along y with scale (1, 3, 2), radius 0.5 and height 2
  // become 1 and 6.
  float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
  return {radius * across, height * scale[a]};
}

// An out-of-range axis gets no turn here; it is shape() that rejects it.
Quat turnFor(ShapeAxis axis) {
  switch (axis) {
    case ShapeAxis::X:
      return angleAxis(-90.0f, kVecForward);  // y onto x
    case ShapeAxis::Z:
      return angleAxis(90.0f, kVecRight);  // y onto z
    default:
      return kQuatIdentity;
  }
}

}  // namespace

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  t.inherit<Collider>();
  t.field("size", &BoxCollider::size);
}

ShapeDesc BoxCollider::shape(Vec3 scale) {
  requirePositiveSize(size.x, "size.x");
  requirePositiveSize(size.y, "size.y");
  requirePositiveSize(size.z, "size.z");
  return BoxShape{size * scale * 0.5f};
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  t.inherit<Collider>();
  t.field("radius", &SphereCollider::radius);
}

ShapeDesc SphereCollider::shape(Vec3 scale) {
  requirePositiveSize(radius, "radius");
  return SphereShape{radius * std::max({scale.x, scale.y, scale.z})};
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
  t.inherit<Collider>();
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
  t.field("direction", &CapsuleCollider::direction);
}

ShapeDesc CapsuleCollider::shape(Vec3 scale) {
  // The height is clamped after scaling, since widening alone can outgrow it: radius 0.5 and
  // height 2 along y at scale (3, 1, 1) give radius 1.5, so the height is raised to 3.
  auto [r, h] = roundSize(radius, height, direction, scale);
  // A capsule shorter than its two caps is a sphere.
  return CapsuleShape{r, std::max(h, 2 * r)};
}

Quat CapsuleCollider::shapeRotation() const {
  return turnFor(direction);
}

void CylinderCollider::reflect(TypeBuilder<CylinderCollider>& t) {
  t.inherit<Collider>();
  t.field("radius", &CylinderCollider::radius);
  t.field("height", &CylinderCollider::height);
  t.field("direction", &CylinderCollider::direction);
}

ShapeDesc CylinderCollider::shape(Vec3 scale) {
  auto [r, h] = roundSize(radius, height, direction, scale);
  return CylinderShape{r, h};
}

Quat CylinderCollider::shapeRotation() const {
  return turnFor(direction);
}

}  // namespace quelmo::physics
