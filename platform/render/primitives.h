#pragma once

#include "platform/render/mesh_data.h"

#include <optional>
#include <string_view>
#include <vector>

namespace quelmo::render {

// Mesh generators for the shapes content is built from. All are centred on the origin except the
// terrain, which starts at its corner. Bad parameters (non-positive sizes, too few segments) throw
// std::invalid_argument naming the parameter.

// Axis-aligned box with one face (4 vertices) per side: 24 vertices, 12 triangles.
MeshData makeBox(glm::vec3 size = glm::vec3(1.0f));
// Latitude/longitude sphere: (segments + 1) * (rings + 1) vertices, 2 * segments * (rings - 1) triangles.
MeshData makeSphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Cylinder along y with flat caps: 4 * segments + 6 vertices, 4 * segments triangles.
MeshData makeCylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
// Capsule along y; `height` includes both hemispheres (clamped to at least 2 * radius).
// (segments + 1) * (2 * hemisphereRings + 2) vertices, 4 * segments * hemisphereRings triangles.
MeshData makeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int hemisphereRings = 8);
// Flat grid in the xz plane facing +y: (subdivisions + 1)^2 vertices, 2 * subdivisions^2 triangles.
MeshData makePlane(glm::vec2 size = glm::vec2(10.0f), int subdivisions = 10);
// Unit square in the xy plane facing -z (towards a camera that looks along +z).
MeshData makeQuad(glm::vec2 size = glm::vec2(1.0f));

// Heights sampled on a regular grid: heights[z * samplesX + x] in world units.
struct HeightField {
  int samplesX = 0;
  int samplesZ = 0;
  std::vector<float> heights;
  glm::vec2 size{100.0f};    // extent along x and z
  glm::vec2 uvTiling{1.0f};  // texture repeats across the whole field
};
// Terrain from (0, 0, 0) to (size.x, ., size.y); normals from the height gradient.
MeshData makeTerrain(const HeightField& field);

// The shapes that content can name, in their default sizes.
enum class PrimitiveShape { Box, Sphere, Cylinder, Capsule, Plane, Quad };

std::string_view primitiveName(PrimitiveShape shape);
// "box", "sphere", "cylinder", "capsule", "plane", "quad"; nothing for any other name.
std::optional<PrimitiveShape> primitiveFromName(std::string_view name);
// Default-size mesh of `shape` with the tessellation of quality level `quality` (0..3, clamped).
MeshData makePrimitive(PrimitiveShape shape, int quality);

}  // namespace quelmo::render
