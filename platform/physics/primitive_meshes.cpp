#include "platform/physics/primitive_meshes.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace quelmo::physics {

namespace {

// Collision meshes need far fewer triangles than the rendered primitives.
constexpr int kSegments = 16;
constexpr int kRings = 8;  // from pole to pole; even, so capsules split at the equator

using glm::vec3;

void triangle(TriangleMesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (a == b || b == c || a == c) return;  // the poles share one vertex
  m.indices.insert(m.indices.end(), {a, b, c});
}

std::uint32_t vertex(TriangleMesh& m, vec3 p) {
  m.vertices.push_back(p);
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// One face of a box: corners n + a u + b v, wound so that u x v = n faces out.
void boxFace(TriangleMesh& m, vec3 n, vec3 u, vec3 v) {
  std::uint32_t p0 = vertex(m, n - u - v);
  std::uint32_t p1 = vertex(m, n + u - v);
  std::uint32_t p2 = vertex(m, n + u + v);
  std::uint32_t p3 = vertex(m, n - u + v);
  triangle(m, p0, p1, p2);
  triangle(m, p0, p2, p3);
}

TriangleMesh box() {
  TriangleMesh m;
  const float h = 0.5f;
  boxFace(m, {h, 0, 0}, {0, h, 0}, {0, 0, h});
  boxFace(m, {-h, 0, 0}, {0, 0, h}, {0, h, 0});
  boxFace(m, {0, h, 0}, {0, 0, h}, {h, 0, 0});
  boxFace(m, {0, -h, 0}, {h, 0, 0}, {0, 0, h});
  boxFace(m, {0, 0, h}, {h, 0, 0}, {0, h, 0});
  boxFace(m, {0, 0, -h}, {0, h, 0}, {h, 0, 0});
  return m;
}

// Latitude rings from the top pole down; `halfSpan` > 0 splits the sphere at the equator into two
// hemispheres that far above and below the centre (a capsule).
TriangleMesh roundShape(float radius, float halfSpan) {
  struct Ring {
    float theta, offset;
  };
  std::vector<Ring> rings;
  for (int i = 0; i <= kRings; ++i) {
    float theta = std::numbers::pi_v<float> * static_cast<float>(i) / kRings;
    if (halfSpan > 0 && i == kRings / 2) {
      rings.push_back({theta, halfSpan});
      rings.push_back({theta, -halfSpan});
    } else {
      rings.push_back({theta, i < kRings / 2 ? halfSpan : -halfSpan});
    }
  }
  TriangleMesh m;
  std::vector<std::vector<std::uint32_t>> index(rings.size());
  for (size_t r = 0; r < rings.size(); ++r) {
    const Ring& ring = rings[r];
    bool pole = r == 0 || r + 1 == rings.size();
    vec3 centre{0, ring.offset, 0};
    if (pole) {
      index[r].assign(kSegments + 1, vertex(m, centre + vec3(0, r == 0 ? radius : -radius, 0)));
      continue;
    }
    for (int j = 0; j < kSegments; ++j) {
      float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(j) / kSegments;
      vec3 p{std::sin(ring.theta) * std::cos(phi), std::cos(ring.theta),
             std::sin(ring.theta) * std::sin(phi)};
      index[r].push_back(vertex(m, centre + radius * p));
    }
    index[r].push_back(index[r].front());
  }
  // a above b, d beside a towards larger angles: (a, d, c) and (a, c, b) face out.
  for (size_t r = 0; r + 1 < rings.size(); ++r) {
    for (int j = 0; j < kSegments; ++j) {
      std::uint32_t a = index[r][j], d = index[r][j + 1];
      std::uint32_t b = index[r + 1][j], c = index[r + 1][j + 1];
      triangle(m, a, d, c);
      triangle(m, a, c, b);
    }
  }
  return m;
}

TriangleMesh cylinder(float radius, float height) {
  TriangleMesh m;
  float h = height / 2;
  std::uint32_t top = vertex(m, {0, h, 0});
  std::uint32_t bottom = vertex(m, {0, -h, 0});
  std::vector<std::uint32_t> up, down;
  for (int j = 0; j < kSegments; ++j) {
    float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(j) / kSegments;
    float x = radius * std::cos(phi), z = radius * std::sin(phi);
    up.push_back(vertex(m, {x, h, z}));
    down.push_back(vertex(m, {x, -h, z}));
  }
  for (int j = 0; j < kSegments; ++j) {
    int k = (j + 1) % kSegments;
    triangle(m, down[j], up[k], down[k]);
    triangle(m, down[j], up[j], up[k]);
    triangle(m, top, up[k], up[j]);
    triangle(m, bottom, down[j], down[k]);
  }
  return m;
}

TriangleMesh flat(vec3 a, vec3 b, vec3 c, vec3 d) {
  TriangleMesh m;
  for (vec3 p : {a, b, c, d}) vertex(m, p);
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

}  // namespace

std::shared_ptr<const TriangleMesh> makePrimitiveMesh(std::string_view name) {
  TriangleMesh m;
  if (name == "box")
    m = box();
  else if (name == "sphere")
    m = roundShape(0.5f, 0.0f);
  else if (name == "capsule")
    m = roundShape(0.5f, 0.5f);
  else if (name == "cylinder")
    m = cylinder(0.5f, 2.0f);
  else if (name == "plane")
    m = flat({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
  else if (name == "quad")
    m = flat({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
  else
    return nullptr;
  return std::make_shared<const TriangleMesh>(std::move(m));
}

}  // namespace quelmo::physics
