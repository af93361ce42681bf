#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quelmo::render {

// One vertex as the renderer stores it. Positions and normals are in the mesh's local space of the
// world's convention (x right, y up, z forward: a left-handed frame).
struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
  glm::vec4 color{1.0f};  // multiplied with the material colour
};

// A range of the index list drawn with one material (material i of a renderer draws sub-mesh i).
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
};

// Triangle lists. Front faces are counter-clockwise as seen from the side they face (looking at the
// face, with x to the right and y up on the screen); `frontNormal` gives the normal that winding implies.
// In the left-handed frame that is the negated right-handed cross product.
struct MeshData {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> subMeshes;  // empty means one sub-mesh covering all indices

  size_t triangleCount() const { return indices.size() / 3; }
  Bounds bounds() const;
  // The sub-meshes to draw: `subMeshes`, or one covering every index when it is empty.
  std::vector<SubMesh> drawRanges() const;
  // Empty when the data is drawable; otherwise what is wrong (index out of range, bad sub-mesh, ...).
  std::string validate() const;
};

// The unit normal that the winding of triangle (a, b, c) makes front-facing; zero for a degenerate one.
glm::vec3 frontNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

}  // namespace quelmo::render
