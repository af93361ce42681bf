/*
 * Turns the fields of two static colliders, or data handed over by code, into shape descriptions
 * for the physics world. In both classes shape() checks the fields and throws PhysicsError where
 * they do not fit together, while shapeKey() condenses the same inputs into numbers that show a
 * change. Data from code wins over the fields, and its setters raise version_ so that the key
 * changes too. The mesh collider keeps its built triangle list between calls; the height field is
 * assembled anew whenever its fields are used.
 */
#include "platform/physics/mesh_collider.h"

#include <functional>
#include <string>

#include "platform/core/type_registry.h"
#include "platform/physics/physics_system.h"

namespace quelmo::physics {

namespace {

// Names hashed into a float that holds them exactly (below 2^24), for change detection only.
float nameKey(const std::string& s) {
  return static_cast<float>(std::hash<std::string>{}(s) % 16777216u);
}

}  // namespace

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
  t.inherit<Collider>();
  t.field("mesh", &MeshCollider::mesh);
  t.field("vertices", &MeshCollider::vertices);
  t.field("triangles", &MeshCollider::triangles);
}

// The key holds no pointer, so raising version_ is what makes a swap of one code-built mesh for
// another visible. Null goes the same way and brings the fields back.
void MeshCollider::setMesh(std::shared_ptr<const TriangleMesh> m) {
  fromCode_ = std::move(m);
  ++version_;
}

Collider::ShapeKey MeshCollider::shapeKey() const {
  return {nameKey(mesh),
          static_cast<float>(vertices.size()),
          static_cast<float>(triangles.size()),
          version_,
          0,
          0};
}

ShapeDesc MeshCollider::shape(Vec3 scale) {
  if (fromCode_) return MeshShape{fromCode_, scale};
  if (!mesh.empty()) {
    auto m = system().primitiveMesh(mesh);
    if (!m)
      throw PhysicsError("mesh: no primitive \"" + mesh +
                         "\" (box, sphere, cylinder, capsule, plane or quad)");
    return MeshShape{m, scale};
  }
  // Scale is not part of the key: it travels beside the mesh in MeshShape, so resizing the object
  // reuses built_.
  if (!built_ || builtKey_ != shapeKey()) {
    if (triangles.empty()) throw PhysicsError("mesh: no primitive named and no triangles");
    if (triangles.size() % 3 != 0)
      throw PhysicsError("triangles: " + std::to_string(triangles.size()) + " indices, not a multiple of 3");
    auto m = std::make_shared<TriangleMesh>();
    m->vertices = vertices;
    m->indices.reserve(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
      std::int32_t v = triangles[i];
      // With 4 vertices, 3 is the last index accepted; 4 and -1 both throw.
      if (v < 0 || static_cast<size_t>(v) >= vertices.size()) {
        throw PhysicsError("triangles[" + std::to_string(i) + "] = " + std::to_string(v) +
                           " is not one of the " + std::to_string(vertices.size()) + " vertices");
      }
      m->indices.push_back(static_cast<std::uint32_t>(v));
    }
    // Stored only after every index has passed, so a throw above leaves the old mesh and key in
    // place and the next call checks the list again.
    built_ = std::move(m);
    builtKey_ = shapeKey();
  }
  return MeshShape{built_, scale};
}

void TerrainCollider::reflect(TypeBuilder<TerrainCollider>& t) {
  t.inherit<Collider>();
  t.field("columns", &TerrainCollider::columns);
  t.field("rows", &TerrainCollider::rows);
  t.field("spacingX", &TerrainCollider::spacingX);
  t.field("spacingZ", &TerrainCollider::spacingZ);
  t.field("heights", &TerrainCollider::heights);
}

void TerrainCollider::setHeightField(std::shared_ptr<const HeightField> field) {
  fromCode_ = std::move(field);
  ++version_;
}

Collider::ShapeKey TerrainCollider::shapeKey() const {
  return {static_cast<float>(columns),
          static_cast<float>(rows),
          spacingX,
          spacingZ,
          static_cast<float>(heights.size()),
          version_};
}

ShapeDesc TerrainCollider::shape(Vec3 scale) {
  std::shared_ptr<const HeightField> field = fromCode_;
  if (!field) {
    if (columns < 2 || rows < 2) {
      throw PhysicsError("columns and rows must be at least 2, got " + std::to_string(columns) + " x " +
                         std::to_string(rows));
    }
    // Widened before multiplying: 50000 x 50000 is 2.5 billion, more than a 32-bit int holds. The
    // check above has already ruled out negative counts.
    size_t expected = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (heights.size() != expected) {
      throw PhysicsError("heights: " + std::to_string(heights.size()) +
                         " values, expected columns x rows = " + std::to_string(expected));
    }
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!(spacingX > 0) || !(spacingZ > 0)) throw PhysicsError("spacingX and spacingZ must be positive");
    auto f = std::make_shared<HeightField>();
    f->columns = columns;
    f->rows = rows;
    f->spacingX = spacingX;
    f->spacingZ = spacingZ;
    f->heights = heights;
    field = std::move(f);
  }
  // HeightFieldShape is given no scale, so it is worked into a copy, leaving a shared field from
  // code untouched. Spacing 2 at scale.x 3 becomes 6, and a height of 1.5 at scale.y 2 becomes 3.
  if (scale != Vec3(1.0f)) {
    auto f = std::make_shared<HeightField>(*field);
    f->spacingX *= scale.x;
    f->spacingZ *= scale.z;
    for (float& h : f->heights) h *= scale.y;
    field = std::move(f);
  }
  return HeightFieldShape{field};
}

}  // namespace quelmo::physics
