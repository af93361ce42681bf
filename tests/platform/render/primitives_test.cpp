/*
 * Checks the generated meshes: counts, size, normals, winding and the messages for bad input. A
 * table of shapes runs through one parameterised test, which hands each mesh to shared helpers
 * that test its structure and, for closed convex shapes, that the normals point outward. The
 * remaining tests cover what the table does not: which way flat shapes face, quality levels,
 * names, terrain slopes and the faults that validate() reports.
 */
#include "platform/render/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace quelmo::render {
namespace {

// Checks that hold for every generated mesh: indices in range, unit normals, and every triangle wound
// so that its front faces the way its vertex normals point.
void expectWellFormed(const MeshData& mesh) {
  // The loops below use the indices unchecked, so a mesh that is not valid must stop here. The
  // assertion leaves only this helper; the calling test goes on.
  ASSERT_EQ(mesh.validate(), "");
  for (const Vertex& v : mesh.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  for (size_t t = 0; t < mesh.triangleCount(); ++t) {
    const Vertex& a = mesh.vertices[mesh.indices[t * 3]];
    const Vertex& b = mesh.vertices[mesh.indices[t * 3 + 1]];
    const Vertex& c = mesh.vertices[mesh.indices[t * 3 + 2]];
    glm::vec3 face = frontNormal(a.position, b.position, c.position);
    // A triangle without area has no facing, so it is reported as such before its direction is
    // compared.
    ASSERT_NE(face, glm::vec3(0.0f)) << mesh.name << " triangle " << t << " is degenerate";
    // The sum of the three normals is used because on a curved shape no single vertex normal need
    // match the flat face.
    EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f)
        << mesh.name << " triangle " << t << " faces inward";
  }
}

// For convex closed shapes centred on the origin: normals point away from the centre.
void expectOutward(const MeshData& mesh) {
  for (const Vertex& v : mesh.vertices) {
    // A vertex at the centre has no outward direction; its dot product would be 0 and fail the
    // check.
    if (glm::length(v.position) < 1e-5f) continue;
    EXPECT_GT(glm::dot(v.normal, v.position), 0.0f) << mesh.name;
  }
}

// One row of the table. The mesh is built by a function so that the work, and any exception, falls
// inside the test. The size is the full extent along each axis, and closedConvex turns on the
// outward check.
struct ShapeCase {
  std::string name;
  std::function<MeshData()> make;
  size_t vertices;
  size_t triangles;
  glm::vec3 size;
  bool closedConvex;
};

class PrimitiveShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PrimitiveShapes, CountsBoundsAndWinding) {
  const ShapeCase& c = GetParam();
  MeshData mesh = c.make();
  EXPECT_EQ(mesh.vertices.size(), c.vertices);
  EXPECT_EQ(mesh.triangleCount(), c.triangles);
  Bounds b = mesh.bounds();
  EXPECT_NEAR(b.size().x, c.size.x, 1e-4f);
  EXPECT_NEAR(b.size().y, c.size.y, 1e-4f);
  EXPECT_NEAR(b.size().z, c.size.z, 1e-4f);
  expectWellFormed(mesh);
  if (c.closedConvex) expectOutward(mesh);
}

// The counts include vertices repeated along the seam: the sphere has 13 x 9 for 12 segments and 8
// rings. Its triangles are 2 x 12 x 7 and not 2 x 12 x 8, as the rows at the poles have one per
// segment. The plane and the quad pass through the origin, where the outward check would give 0,
// so they leave it off.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveShapes,
    ::testing::Values(
        ShapeCase{"box", [] { return makeBox(glm::vec3(2, 3, 4)); }, 24, 12, glm::vec3(2, 3, 4), true},
        ShapeCase{"sphere", [] { return makeSphere(1.5f, 12, 8); }, 13 * 9, 2 * 12 * 7,
                  glm::vec3(3.0f, 3.0f, 3.0f), true},
        ShapeCase{"cylinder", [] { return makeCylinder(0.5f, 2.0f, 12); }, 54, 48, glm::vec3(1, 2, 1), true},
        ShapeCase{"capsule", [] { return makeCapsule(0.5f, 3.0f, 12, 4); }, 13 * 10, 4 * 12 * 4,
                  glm::vec3(1, 3, 1), true},
        ShapeCase{"plane", [] { return makePlane(glm::vec2(10, 6), 4); }, 25, 32, glm::vec3(10, 0, 6), false},
        ShapeCase{"quad", [] { return makeQuad(); }, 4, 2, glm::vec3(1, 1, 0), false}),
    [](const auto& info) { return info.param.name; });

TEST(Primitives, FlatShapesFaceTheirSide) {
  for (const Vertex& v : makePlane().vertices) EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
  // A quad faces -z, towards a camera at the origin of an unrotated frame looking along +z.
  MeshData quad = makeQuad();
  for (const Vertex& v : quad.vertices) EXPECT_EQ(v.normal, glm::vec3(0, 0, -1));
  // Seen by that camera (x right, y up on the screen) each triangle runs counter-clockwise, the
  // winding GL keeps as front-facing.
  for (size_t t = 0; t < quad.triangleCount(); ++t) {
    // The quad lies in the xy plane, so dropping z loses nothing.
    glm::vec2 a(quad.vertices[quad.indices[t * 3]].position),
        b(quad.vertices[quad.indices[t * 3 + 1]].position),
        c(quad.vertices[quad.indices[t * 3 + 2]].position);
    // The cross product of two edges: positive when a, b, c run counter-clockwise with x to the
    // right and y up.
    float signedArea = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    EXPECT_GT(signedArea, 0.0f) << "triangle " << t;
  }
}

TEST(Primitives, CapsuleNeverShorterThanItsSphere) {
  // The height of 0.5 is less than two radii, so the result is a sphere of height 2.
  MeshData capsule = makeCapsule(1.0f, 0.5f, 8, 3);
  EXPECT_NEAR(capsule.bounds().size().y, 2.0f, 1e-4f);
}

TEST(Primitives, SphereDetailFollowsQuality) {
  // Starting at 0 makes even the lowest level prove that it has triangles. After the loop this
  // holds the count of level 3, which the check of level 7 uses.
  size_t previous = 0;
  for (int q = 0; q < 4; ++q) {
    MeshData sphere = makePrimitive(PrimitiveShape::Sphere, q);
    EXPECT_GT(sphere.triangleCount(), previous) << "quality " << q;
    previous = sphere.triangleCount();
  }
  EXPECT_EQ(makePrimitive(PrimitiveShape::Sphere, 7).triangleCount(), previous) << "levels clamp to 3";
}

TEST(Primitives, NamesRoundTrip) {
  // The shapes are listed by hand, so a new one is covered only once it is added here.
  for (auto shape : {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Cylinder,
                     PrimitiveShape::Capsule, PrimitiveShape::Plane, PrimitiveShape::Quad}) {
    EXPECT_EQ(primitiveFromName(primitiveName(shape)), shape);
  }
  // Names are matched with case, and an unknown one gives an empty result, not a default shape.
  EXPECT_FALSE(primitiveFromName("Box").has_value());
  EXPECT_FALSE(primitiveFromName("cone").has_value());
}

TEST(Primitives, BadParametersNameTheParameter) {
  // Returns a marker text when nothing is thrown, so that a builder which accepts a bad value
  // shows up in the comparison. Any other type of exception passes through and fails the test.
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { makeSphere(0.0f); }), "sphere: radius must be positive, got 0.000000");
  EXPECT_EQ(message([] { makeCylinder(1.0f, 1.0f, 2); }), "cylinder: segments must be at least 3, got 2");
  EXPECT_EQ(message([] { makeBox(glm::vec3(1, -1, 1)); }), "box: size.y must be positive, got -1.000000");
  EXPECT_EQ(message([] {
              makeTerrain(HeightField{3, 3, {0, 0, 0}, glm::vec2(1), glm::vec2(1)});
            }),
            "terrain: 3 x 3 samples need 9 heights, got 3");
}

TEST(Terrain, HeightsAndNormalsFollowTheSlope) {
  // A ramp rising by 1 per unit along x: the normal leans back against the slope, equally everywhere.
  HeightField field;
  // Five samples over 4 units and three over 2 put the samples one unit apart, so using the column
  // number as height gives a slope of exactly 1.
  field.samplesX = 5;
  field.samplesZ = 3;
  field.size = glm::vec2(4.0f, 2.0f);
  // Heights are stored row by row along x, so the sample (x, z) is at z * 5 + x.
  for (int z = 0; z < 3; ++z) {
    for (int x = 0; x < 5; ++x) field.heights.push_back(float(x));
  }
  MeshData terrain = makeTerrain(field);
  ASSERT_EQ(terrain.vertices.size(), 15u);
  EXPECT_EQ(terrain.triangleCount(), 2u * 4u * 2u);
  expectWellFormed(terrain);
  const glm::vec3 expected = glm::normalize(glm::vec3(-1, 1, 0));
  // Vertices on the border are held to the same normal, although they have neighbours on one side
  // only.
  for (const Vertex& v : terrain.vertices) {
    EXPECT_NEAR(v.position.y, v.position.x, 1e-5f);
    EXPECT_NEAR(glm::distance(v.normal, expected), 0.0f, 1e-5f);
  }
  // The last sample shows that the grid starts at the origin and reaches its full size, and that
  // uv covers 0 to 1.
  EXPECT_EQ(terrain.vertices.back().position, glm::vec3(4, 4, 2));
  EXPECT_EQ(terrain.vertices.back().uv, glm::vec2(1, 1));
}

TEST(MeshData, ValidateNamesTheFault) {
  MeshData mesh = makeQuad();
  mesh.name = "sign";
  mesh.indices[4] = 9;
  EXPECT_EQ(mesh.validate(), "mesh \"sign\": index 4 refers to vertex 9 of 4");
  mesh = makeQuad();
  // The first sub-mesh fits; the second would end at 3 + 6 = 9, beyond the six indices.
  mesh.subMeshes = {SubMesh{0, 3}, SubMesh{3, 6}};
  EXPECT_EQ(mesh.validate(),
            "mesh \"quad\": sub-mesh 1 (first 3, count 6) does not fit 6 indices in whole triangles");
  // The faulty sub-meshes are still in place, so the new message shows that the index count is
  // checked before them.
  mesh.indices.pop_back();
  EXPECT_EQ(mesh.validate(), "mesh \"quad\": index count 5 is not a multiple of 3");
}

}  // namespace
}  // namespace quelmo::render
