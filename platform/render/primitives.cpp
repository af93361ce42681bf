/*
 * Builds the triangle meshes of the basic solids, flat shapes and height-field terrain. Each
 * builder checks its arguments, throwing std::invalid_argument on bad ones, then lays out vertices
 * with normals and texture coordinates and joins them through shared helpers. Most shapes are
 * grids of rows handed to stitchRows; triangle winding is settled from the vertex normals, so
 * those must point outwards before any triangle is added. makePrimitive picks a builder and its
 * tessellation from a shape and a quality level.
 */
#include "platform/render/primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace quelmo::render {
namespace {

constexpr float kPi = 3.14159265358979f;

void requirePositive(float value, const char* what, const char* shape) {
  // The negated comparison also catches NaN, for which every ordered comparison is false; isfinite
  // then rejects infinity.
  if (!(value > 0.0f) || !std::isfinite(value)) {
    throw std::invalid_argument(std::string(shape) + ": " + what + " must be positive, got " +
                                std::to_string(value));
  }
}

void requireAtLeast(int value, int least, const char* what, const char* shape) {
  if (value < least) {
    throw std::invalid_argument(std::string(shape) + ": " + what + " must be at least " +
                                std::to_string(least) + ", got " + std::to_string(value));
  }
}

// Returns the index of the new vertex. The vertex colour is plain white.
uint32_t addVertex(MeshData& mesh, glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
  mesh.vertices.push_back(Vertex{position, normal, uv, glm::vec4(1.0f)});
  return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

// Emits the triangle in the winding that makes it face the way its vertex normals point, and drops
// degenerate ones (the collapsed quads at a sphere's poles).
void addTriangle(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c) {
  const auto& v = mesh.vertices;
  glm::vec3 n = frontNormal(v[a].position, v[b].position, v[c].position);
  if (n == glm::vec3(0.0f)) return;
  if (glm::dot(n, v[a].normal + v[b].normal + v[c].normal) < 0.0f) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// The corners must go round the outline in order, either way, because the quad is split along the
// diagonal from a to c.
void addQuad(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  addTriangle(mesh, a, b, c);
  addTriangle(mesh, a, c, d);
}

// Rows of `columns + 1` vertices; joins each row to the next.
void stitchRows(MeshData& mesh, uint32_t first, int rows, int columns) {
  // Each row holds one vertex more than it has cells. With 3 columns the stride is 4, so row 1,
  // column 2 starts at vertex 6 and joins 6, 7, 11 and 10.
  const uint32_t stride = static_cast<uint32_t>(columns + 1);
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      uint32_t i = first + uint32_t(r) * stride + uint32_t(c);
      addQuad(mesh, i, i + 1, i + stride + 1, i + stride);
    }
  }
}

}  // namespace

MeshData makeBox(glm::vec3 size) {
  requirePositive(size.x, "size.x", "box");
  requirePositive(size.y, "size.y", "box");
  requirePositive(size.z, "size.z", "box");
  MeshData mesh;
  mesh.name = "box";
  const glm::vec3 h = size * 0.5f;
  // Each face: its normal and two axes spanning it (u to the right, v up as seen from outside).
  const std::array<std::array<glm::vec3, 3>, 6> faces{{
      {glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)},
      {glm::vec3(-1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)},
      {glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)},
      {glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1)},
      {glm::vec3(0, 0, 1), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0)},
      {glm::vec3(0, 0, -1), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)},
  }};
  for (const auto& [n, u, v] : faces) {
    // Every face gets four vertices of its own, 24 in all, since a corner shared between faces
    // could carry only one normal and the edges would shade as if rounded.
    uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    const std::array<glm::vec2, 4> corners{glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1),
                                           glm::vec2(0, 1)};
    for (glm::vec2 uv : corners) {
      // Texture coordinates 0..1 become -1..1 along the face's axes. On the +x face, uv (1, 0)
      // gives (1, -1, 1), which is then scaled by the half size.
      glm::vec3 p = (n + u * (uv.x * 2.0f - 1.0f) + v * (uv.y * 2.0f - 1.0f)) * h;
      addVertex(mesh, p, n, uv);
    }
    addQuad(mesh, first, first + 1, first + 2, first + 3);
  }
  return mesh;
}

MeshData makeSphere(float radius, int segments, int rings) {
  requirePositive(radius, "radius", "sphere");
  requireAtLeast(segments, 3, "segments", "sphere");
  requireAtLeast(rings, 2, "rings", "sphere");
  MeshData mesh;
  mesh.name = "sphere";
  for (int r = 0; r <= rings; ++r) {
    // Exact poles, so the collapsed quads there are recognised as degenerate and dropped.
    const bool pole = r == 0 || r == rings;
    const float phi = kPi * float(r) / float(rings);
    const float ringRadius = pole ? 0.0f : std::sin(phi), y = r == 0       ? 1.0f
                                                              : r == rings ? -1.0f
                                                                           : std::cos(phi);
    // The last vertex repeats the place of the first but has u = 1; sharing one vertex would
    // squeeze the whole texture backwards into the last column.
    for (int s = 0; s <= segments; ++s) {
      float theta = 2.0f * kPi * float(s) / float(segments);
      glm::vec3 n(ringRadius * std::cos(theta), y, ringRadius * std::sin(theta));
      addVertex(mesh, n * radius, n, glm::vec2(float(s) / float(segments), 1.0f - float(r) / float(rings)));
    }
  }
  // 10 segments and 6 rings make 77 vertices and 60 quads. The 20 quads touching a pole lose one
  // triangle each, leaving 100 triangles.
  stitchRows(mesh, 0, rings + 1, segments);
  return mesh;
}

MeshData makeCylinder(float radius, float height, int segments) {
  requirePositive(radius, "radius", "cylinder");
  requirePositive(height, "height", "cylinder");
  requireAtLeast(segments, 3, "segments", "cylinder");
  MeshData mesh;
  mesh.name = "cylinder";
  const float half = height * 0.5f;
  // The side has its own two rows with outward normals; the caps repeat the rim with vertical
  // normals, which keeps the edge sharp.
  for (int row = 0; row < 2; ++row) {
    float y = row == 0 ? half : -half;
    for (int s = 0; s <= segments; ++s) {
      float theta = 2.0f * kPi * float(s) / float(segments);
      glm::vec3 n(std::cos(theta), 0.0f, std::sin(theta));
      addVertex(mesh, n * radius + glm::vec3(0, y, 0), n,
                glm::vec2(float(s) / float(segments), 1.0f - float(row)));
    }
  }
  stitchRows(mesh, 0, 2, segments);
  for (float side : {1.0f, -1.0f}) {
    glm::vec3 n(0.0f, side, 0.0f);
    uint32_t centre = addVertex(mesh, n * half, n, glm::vec2(0.5f));
    for (int s = 0; s <= segments; ++s) {
      float theta = 2.0f * kPi * float(s) / float(segments);
      glm::vec2 c(std::cos(theta), std::sin(theta));
      // The unit circle is mapped to the circle inscribed in the texture, with the cap's centre at
      // (0.5, 0.5).
      addVertex(mesh, glm::vec3(c.x * radius, side * half, c.y * radius), n, c * 0.5f + 0.5f);
    }
    // The rim repeats its first point at the end, so the fan closes without wrapping: the last
    // triangle uses centre + segments and centre + segments + 1.
    for (int s = 0; s < segments; ++s)
      addTriangle(mesh, centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s));
  }
  return mesh;
}

MeshData makeCapsule(float radius, float height, int segments, int hemisphereRings) {
  requirePositive(radius, "radius", "capsule");
  requirePositive(height, "height", "capsule");
  requireAtLeast(segments, 3, "segments", "capsule");
  requireAtLeast(hemisphereRings, 1, "hemisphereRings", "capsule");
  MeshData mesh;
  mesh.name = "capsule";
  // The height includes both round ends. Radius 0.5 and height 2 put the hemisphere centres at
  // +0.5 and -0.5; a height below twice the radius gives an offset of 0, and so a sphere taller
  // than asked.
  const float offset = std::max(height * 0.5f - radius, 0.0f);
  const float total = 2.0f * (offset + radius);
  // Two hemispheres; the equator row appears in both, so the rows between them form the straight side.
  for (int half = 0; half < 2; ++half) {
    for (int r = 0; r <= hemisphereRings; ++r) {
      // The first half runs from the top pole to the equator and the second from the equator to
      // the bottom pole. Poles are set exactly, as in makeSphere, so their collapsed triangles can
      // be dropped.
      const float phi = 0.5f * kPi * (float(r) / float(hemisphereRings) + float(half));
      const bool top = half == 0 && r == 0, bottom = half == 1 && r == hemisphereRings;
      const float ringRadius = top || bottom ? 0.0f : std::sin(phi);
      const float y = top ? 1.0f : bottom ? -1.0f : std::cos(phi);
      const float shift = half == 0 ? offset : -offset;
      for (int s = 0; s <= segments; ++s) {
        float theta = 2.0f * kPi * float(s) / float(segments);
        glm::vec3 n(ringRadius * std::cos(theta), y, ringRadius * std::sin(theta));
        glm::vec3 p = n * radius + glm::vec3(0.0f, shift, 0.0f);
        // v follows the actual height, so the straight side and the ends share the texture in
        // proportion. With radius 0.5 and height 2, the upper equator at y = 0.5 gets (0.5 + 1) /
        // 2 = 0.75.
        addVertex(mesh, p, n, glm::vec2(float(s) / float(segments), (p.y + total * 0.5f) / total));
      }
    }
  }
  // With an offset of 0 the two equator rows coincide, and the quads between them are dropped as
  // degenerate.
  stitchRows(mesh, 0, 2 * (hemisphereRings + 1), segments);
  return mesh;
}

MeshData makePlane(glm::vec2 size, int subdivisions) {
  requirePositive(size.x, "size.x", "plane");
  requirePositive(size.y, "size.y", "plane");
  requireAtLeast(subdivisions, 1, "subdivisions", "plane");
  MeshData mesh;
  mesh.name = "plane";
  for (int z = 0; z <= subdivisions; ++z) {
    for (int x = 0; x <= subdivisions; ++x) {
      glm::vec2 t(float(x) / float(subdivisions), float(z) / float(subdivisions));
      // Centred on the origin at y = 0 and facing up. `subdivisions` counts cells per side, so
      // there is one more vertex than that along each.
      glm::vec3 p((t.x - 0.5f) * size.x, 0.0f, (t.y - 0.5f) * size.y);
      addVertex(mesh, p, glm::vec3(0, 1, 0), t);
    }
  }
  stitchRows(mesh, 0, subdivisions + 1, subdivisions);
  return mesh;
}

MeshData makeQuad(glm::vec2 size) {
  requirePositive(size.x, "size.x", "quad");
  requirePositive(size.y, "size.y", "quad");
  MeshData mesh;
  mesh.name = "quad";
  // The quad stands in the xy plane and faces -z; addTriangle takes its winding from this normal.
  const glm::vec3 n(0, 0, -1);
  const glm::vec2 h = size * 0.5f;
  addVertex(mesh, glm::vec3(-h.x, -h.y, 0), n, glm::vec2(0, 0));
  addVertex(mesh, glm::vec3(h.x, -h.y, 0), n, glm::vec2(1, 0));
  addVertex(mesh, glm::vec3(h.x, h.y, 0), n, glm::vec2(1, 1));
  addVertex(mesh, glm::vec3(-h.x, h.y, 0), n, glm::vec2(0, 1));
  addQuad(mesh, 0, 1, 2, 3);
  return mesh;
}

MeshData makeTerrain(const HeightField& field) {
  // At least two samples each way are needed, as the cell size divides by the sample count minus
  // one.
  requireAtLeast(field.samplesX, 2, "samplesX", "terrain");
  requireAtLeast(field.samplesZ, 2, "samplesZ", "terrain");
  requirePositive(field.size.x, "size.x", "terrain");
  requirePositive(field.size.y, "size.y", "terrain");
  // Widened before multiplying, so large sample counts do not overflow int.
  const size_t expected = size_t(field.samplesX) * size_t(field.samplesZ);
  if (field.heights.size() != expected) {
    throw std::invalid_argument("terrain: " + std::to_string(field.samplesX) + " x " +
                                std::to_string(field.samplesZ) + " samples need " + std::to_string(expected) +
                                " heights, got " + std::to_string(field.heights.size()));
  }
  MeshData mesh;
  mesh.name = "terrain";
  const int nx = field.samplesX, nz = field.samplesZ;
  const glm::vec2 cell(field.size.x / float(nx - 1), field.size.y / float(nz - 1));
  auto height = [&](int x, int z) {
    x = std::clamp(x, 0, nx - 1);
    z = std::clamp(z, 0, nz - 1);
    // Heights are stored row by row: all x samples of the first z, then those of the next.
    return field.heights[size_t(z) * size_t(nx) + size_t(x)];
  };
  for (int z = 0; z < nz; ++z) {
    for (int x = 0; x < nx; ++x) {
      // Central differences inside, one-sided at the border (the clamp repeats the edge sample).
      float dx = (height(x + 1, z) - height(x - 1, z)) /
                 (float(std::min(x + 1, nx - 1) - std::max(x - 1, 0)) * cell.x);
      float dz = (height(x, z + 1) - height(x, z - 1)) /
                 (float(std::min(z + 1, nz - 1) - std::max(z - 1, 0)) * cell.y);
      // The normal of a surface y = h(x, z). Its y part is 1 before normalising, so the length is
      // never zero and it always points upwards.
      glm::vec3 n = glm::normalize(glm::vec3(-dx, 1.0f, -dz));
      glm::vec2 t(float(x) / float(nx - 1), float(z) / float(nz - 1));
      // The terrain starts at the origin and extends towards +x and +z, unlike the plane, which is
      // centred.
      addVertex(mesh, glm::vec3(float(x) * cell.x, height(x, z), float(z) * cell.y), n, t * field.uvTiling);
    }
  }
  stitchRows(mesh, 0, nz, nx - 1);
  return mesh;
}

std::string_view primitiveName(PrimitiveShape shape) {
  switch (shape) {
    case PrimitiveShape::Box:
      return "box";
    case PrimitiveShape::Sphere:
      return "sphere";
    case PrimitiveShape::Cylinder:
      return "cylinder";
    case PrimitiveShape::Capsule:
      return "capsule";
    case PrimitiveShape::Plane:
      return "plane";
    case PrimitiveShape::Quad:
      return "quad";
  }
  // Reached only for a value outside the enum.
  return "?";
}

std::optional<PrimitiveShape> primitiveFromName(std::string_view name) {
  // Names are compared exactly, case included. A new shape has to be added to this list as well as
  // to primitiveName, or its name will not be found.
  for (PrimitiveShape s : {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Cylinder,
                           PrimitiveShape::Capsule, PrimitiveShape::Plane, PrimitiveShape::Quad}) {
    if (primitiveName(s) == name) return s;
  }
  return std::nullopt;
}

MeshData makePrimitive(PrimitiveShape shape, int quality) {
  // Tessellation of round shapes per quality level; level 0 is visibly faceted.
  constexpr std::array<int, 4> kSegments{10, 16, 24, 40};
  constexpr std::array<int, 4> kRings{6, 10, 16, 26};
  // Out-of-range levels go to the nearest valid one, so 7 acts as 3 and -1 as 0, and the table
  // lookups stay in range.
  const size_t q = size_t(std::clamp(quality, 0, 3));
  switch (shape) {
    case PrimitiveShape::Box:
      return makeBox();
    case PrimitiveShape::Sphere:
      return makeSphere(0.5f, kSegments[q], kRings[q]);
    case PrimitiveShape::Cylinder:
      return makeCylinder(0.5f, 2.0f, kSegments[q]);
    case PrimitiveShape::Capsule:
      // The ring count covers the whole height, so each hemisphere takes half: 3 at level 0.
      return makeCapsule(0.5f, 2.0f, kSegments[q], kRings[q] / 2);
    case PrimitiveShape::Plane:
      return makePlane();
    case PrimitiveShape::Quad:
      return makeQuad();
  }
  return makeBox();
}

}  // namespace quelmo::render
