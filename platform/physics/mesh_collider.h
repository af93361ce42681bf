#pragma once

// Triangle-mesh and height-field colliders. Both are static geometry: a collider of their own without a
// body, or the only collider of a kinematic body (a dynamic body refuses them, naming the object).

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/collider.h"

namespace quelmo::physics {

// A mesh from a primitive's name, from a triangle list, or from code. Triangles wind counter-clockwise
// seen from their front side; rays do not hit them from behind.
class MeshCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "MeshCollider";
  static void reflect(TypeBuilder<MeshCollider>& t);

  // A primitive in its default size (see PhysicsSystem::primitiveMesh), scaled by the object; empty:
  // the triangle list below.
  std::string mesh;
  std::vector<Vec3> vertices;
  std::vector<std::int32_t> triangles;  // three vertex indices per triangle

  // A mesh built by code; it replaces the fields until cleared with null.
  void setMesh(std::shared_ptr<const TriangleMesh> m);

 protected:
  ShapeDesc shape(Vec3 scale) override;
  ShapeKey shapeKey() const override;

 private:
  std::shared_ptr<const TriangleMesh> fromCode_;
  std::shared_ptr<const TriangleMesh> built_;  // from the triangle list, shared by rebuilds
  ShapeKey builtKey_{};
  float version_ = 0;
};

// Heights on a regular grid starting at the object's origin (plus center) and extending along +x and +z:
// sample (column c, row r) lies at (c * spacingX, heights[r * columns + c], r * spacingZ), scaled by the
// object.
class TerrainCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "TerrainCollider";
  static void reflect(TypeBuilder<TerrainCollider>& t);

  std::int32_t columns = 0;  // samples along x, at least 2
  std::int32_t rows = 0;     // samples along z, at least 2
  float spacingX = 1.0f;
  float spacingZ = 1.0f;
  std::vector<float> heights;  // rows * columns values, row by row

  // A field built by code; it replaces the fields until cleared with null.
  void setHeightField(std::shared_ptr<const HeightField> field);

 protected:
  ShapeDesc shape(Vec3 scale) override;
  ShapeKey shapeKey() const override;

 private:
  std::shared_ptr<const HeightField> fromCode_;
  float version_ = 0;
};

}  // namespace quelmo::physics
