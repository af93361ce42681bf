/*
 * Answers questions about triangle-list meshes: their extent, the index ranges to draw, whether
 * their indices are consistent, and which way a triangle faces.
 */
#include "platform/render/mesh_data.h"

#include <algorithm>
#include <limits>

namespace quelmo::render {

Bounds MeshData::bounds() const {
  if (vertices.empty()) return {};
  // Starts inside out so that the first vertex replaces both corners. Without the early return, an
  // empty mesh would report this inverted box.
  Bounds b{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
  for (const Vertex& v : vertices) {
    b.min = glm::min(b.min, v.position);
    b.max = glm::max(b.max, v.position);
  }
  return b;
}

std::vector<SubMesh> MeshData::drawRanges() const {
  if (!subMeshes.empty()) return subMeshes;
  return {SubMesh{0, static_cast<uint32_t>(indices.size())}};
}

std::string MeshData::validate() const {
  const std::string who = name.empty() ? std::string("mesh") : "mesh \"" + name + "\"";
  if (indices.size() % 3 != 0) {
    return who + ": index count " + std::to_string(indices.size()) + " is not a multiple of 3";
  }
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= vertices.size()) {
      return who + ": index " + std::to_string(i) + " refers to vertex " + std::to_string(indices[i]) +
             " of " + std::to_string(vertices.size());
    }
  }
  for (size_t s = 0; s < subMeshes.size(); ++s) {
    const SubMesh& sub = subMeshes[s];
    // The sum is made in 64 bits because it can wrap in 32: first 4294967295 plus count 3 would
    // become 2 and seem to fit.
    if (sub.firstIndex % 3 != 0 || sub.indexCount % 3 != 0 ||
        uint64_t(sub.firstIndex) + sub.indexCount > indices.size()) {
      return who + ": sub-mesh " + std::to_string(s) + " (first " + std::to_string(sub.firstIndex) +
             ", count " + std::to_string(sub.indexCount) + ") does not fit " +
             std::to_string(indices.size()) + " indices in whole triangles";
    }
  }
  return {};
}

glm::vec3 frontNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  // In a left-handed frame a face that the viewer sees counter-clockwise has its right-handed cross
  // product pointing away from the viewer.
  glm::vec3 n = glm::cross(c - a, b - a);
  // For a = (0,0,0), b = (1,0,0), c = (0,1,0) the product is (0,0,-1), facing a viewer who looks
  // along +z. A length near zero means the corners coincide or lie on a line, and dividing by it
  // would give meaningless or non-finite values.
  float len = glm::length(n);
  return len > 1e-12f ? n / len : glm::vec3(0.0f);
}

}  // namespace quelmo::render
