/*
 * Checks the questions a physics world answers without being stepped: rays, sphere overlaps and
 * sweeps. Each test places a few colliders at known heights, asks at once and compares distance,
 * point, normal and handles with values worked out from the geometry. Much of it concerns rays
 * that start inside a collider, which must pass through it and report what lies beyond. Filters
 * decide whether triggers, layers or a single body take part, and malformed queries must throw
 * PhysicsError.
 */
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quelmo::physics {
namespace {

using testing::addBox;
using testing::addFloor;

// A closed axis-aligned cube mesh, triangles facing outwards.
std::shared_ptr<TriangleMesh> cubeMesh(float h) {
  auto m = std::make_shared<TriangleMesh>();
  // Vertices 0 to 3 form the face at z = -h and 4 to 7 the one at z = h, in the same order around
  // each.
  m->vertices = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                 {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  // The winding sets which way a face looks, and a ray hits it only from that side. For h = 1,
  // triangle 0, 2, 1 has the edges (2, 2, 0) and (2, 0, 0); their cross product (0, 0, -4) points
  // out of the cube.
  m->indices = {0, 2, 1, 0, 3, 2,   // -z
                4, 5, 6, 4, 6, 7,   // +z
                0, 1, 5, 0, 5, 4,   // -y
                3, 7, 6, 3, 6, 2,   // +y
                0, 4, 7, 0, 7, 3,   // -x
                1, 2, 6, 1, 6, 5};  // +x
  return m;
}

class QueryTest : public ::testing::Test {
 protected:
  PhysicsWorld world;
};

TEST_F(QueryTest, RayReportsTheFirstHit) {
  ColliderHandle floor = addFloor(world, 0.0f, 3);
  // Dynamic, but no step runs in this test, so it stays at y = 2 with its top face at 2.5.
  BodyHandle box = addBox(world, {0, 2, 0}, glm::vec3(0.5f), BodyType::Dynamic, 1.0f, 8);
  auto hit = world.raycast({0, 10, 0}, {0, -2, 0});  // direction need not be unit
  ASSERT_TRUE(hit);
  // The distance is in world units, whatever the length of the direction: 10 - 2.5 = 7.5, not half
  // of that for a direction of length 2.
  EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
  EXPECT_NEAR(hit->point.y, 2.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
  EXPECT_EQ(hit->body, box);
  EXPECT_EQ(hit->bodyUserId, 8u);
  auto beside = world.raycast({3, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->collider, floor);
  EXPECT_TRUE(beside->body.isNone());
  EXPECT_EQ(beside->colliderUserId, 3u);
  EXPECT_NEAR(beside->distance, 10.0f, 1e-3f);
  // A zero direction points nowhere and is refused instead of being reported as a miss.
  EXPECT_THROW(world.raycast({0, 0, 0}, {0, 0, 0}), PhysicsError);
}

TEST_F(QueryTest, RayLengthLimitsTheHit) {
  addFloor(world);
  // The floor is exactly 10 below the origin, so a length just short of that misses and one just
  // beyond it hits.
  EXPECT_FALSE(world.raycast({0, 10, 0}, {0, -1, 0}, 9.9f));
  EXPECT_TRUE(world.raycast({0, 10, 0}, {0, -1, 0}, 10.1f));
  EXPECT_FALSE(world.raycast({0, 10, 0}, {0, 1, 0}));  // unbounded, nothing above
}

// The height measurement: a ray from 10 units below an object, straight down, unbounded.
// Short rays onto a floor box far larger than they are (a wheel over the ground) land on its face
// wherever they start.
TEST_F(QueryTest, ShortRaysLandExactlyOnAHugeBox) {
  ColliderDesc floor;
  floor.shape = BoxShape{{1000, 1, 1000}};
  world.addStaticCollider(Pose{{0, -1, 0}, {1, 0, 0, 0}}, floor);
  // The start points run from the centre to far out, with z at half of x, all within the box's
  // half size of 1000. Each height is below the ray's length of 0.63, so each ray has to reach the
  // face at y = 0.
  for (float x : {0.0f, 3.7f, -250.0f, 640.5f}) {
    for (float y : {0.55f, 0.31f, 0.08f}) {
      auto hit = world.raycast({x, y, x * 0.5f}, {0, -1, 0}, 0.63f);
      ASSERT_TRUE(hit) << x << " " << y;
      EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f) << x << " " << y;
      EXPECT_NEAR(hit->distance, y, 1e-3f) << x << " " << y;
    }
  }
}

TEST_F(QueryTest, AltitudeRayStartingInsideTheFloorMissesIt) {
  ColliderDesc thick;
  thick.shape = BoxShape{{50, 10, 50}};  // top at y = 0, 20 deep
  world.addStaticCollider(Pose{{0, -10, 0}, {1, 0, 0, 0}}, thick);
  // Starts the ray 10 below the given height and adds the 10 back to the distance; with no hit it
  // returns the height itself. For 30 the ray starts at y = 20, travels 20 to the floor's top and
  // gives 30.
  auto altitude = [&](float height) -> float {
    auto hit = world.raycast({0, height - 10.0f, 0}, {0, -1, 0});
    return hit ? hit->distance + 10.0f : height;
  };
  EXPECT_NEAR(altitude(30.0f), 30.0f, 1e-3f);
  EXPECT_FLOAT_EQ(altitude(5.0f), 5.0f);  // origin 5 units inside the floor: no hit
  // Here the ray starts at y = -60, already below the floor's underside at -20, so the fallback
  // applies as well.
  EXPECT_FLOAT_EQ(altitude(-50.0f), -50.0f);
}

// The name is used both in failure messages and as the suffix of the generated test's name, so it
// has to be unique and made of letters, digits or underscores.
struct InsideCase {
  std::string name;
  ShapeDesc shape;
};

class RayFromInsideTest : public QueryTest, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(RayFromInsideTest, DoesNotHitTheEnclosingCollider) {
  // Its top at y = -5 lies below all the shapes under test, so it is the next thing a ray meets
  // after leaving one of them.
  ColliderHandle floor = addFloor(world, -5.0f);
  ColliderDesc d;
  d.shape = GetParam().shape;
  ColliderHandle around = world.addStaticCollider(Pose{{0, 0, 0}, {1, 0, 0, 0}}, d);
  // The second direction is slanted and not of unit length, so the ray leaves through another part
  // of the shape. It still lands on the floor, about 5 units out in x.
  for (glm::vec3 dir : {glm::vec3(0, -1, 0), glm::vec3(1, -1, 0.3f)}) {
    auto hit = world.raycast({0, 0.1f, 0}, dir);
    ASSERT_TRUE(hit) << GetParam().name;
    EXPECT_EQ(hit->collider, floor) << GetParam().name;
  }
  // From outside it is hit as usual.
  auto outside = world.raycast({0, 20, 0}, {0, -1, 0});
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->collider, around) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, RayFromInsideTest,
                         ::testing::Values(InsideCase{"box", BoxShape{glm::vec3(1.0f)}},
                                           InsideCase{"sphere", SphereShape{1.0f}},
                                           InsideCase{"capsule", CapsuleShape{0.8f, 3.0f}},
                                           InsideCase{"cylinder", CylinderShape{1.0f, 2.0f}},
                                           InsideCase{"mesh", MeshShape{cubeMesh(1.0f)}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(QueryTest, RayFromInsideACompoundBodyMissesThatChildOnly) {
  ColliderHandle floor = addFloor(world, -5.0f);
  BodyDesc d;
  d.type = BodyType::Static;
  BodyHandle b = world.createBody(d);
  ColliderDesc c;
  c.shape = BoxShape{glm::vec3(1.0f)};
  world.addCollider(b, c);
  c.local.position = {0, -3, 0};
  ColliderHandle lower = world.addCollider(b, c);
  // The ray starts in the middle of the upper box and meets the top of the lower one at y = -2.
  // Only the collider around the origin is skipped, not the whole body, or the floor at -5 would
  // be reported.
  auto hit = world.raycast({0, 0, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, lower);
  EXPECT_NEAR(hit->distance, 2.0f, 1e-3f);
  EXPECT_NE(hit->collider, floor);
}

TEST_F(QueryTest, MeshesAreOneSidedAndHeightFieldsFaceUp) {
  auto plane = std::make_shared<TriangleMesh>();
  plane->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  plane->indices = {0, 2, 1, 0, 3, 2};  // counter-clockwise seen from above
  ColliderDesc m;
  m.shape = MeshShape{plane};
  world.addStaticCollider(Pose{{0, 1, 0}, {1, 0, 0, 0}}, m);
  auto above = world.raycast({0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(above);
  EXPECT_NEAR(above->distance, 4.0f, 1e-3f);
  EXPECT_NEAR(above->normal.y, 1.0f, 1e-4f);
  // This ray crosses the same sheet from below, where the triangles face away, and nothing else
  // lies above it.
  EXPECT_FALSE(world.raycast({0, -5, 0}, {0, 1, 0}));  // from behind

  auto field = std::make_shared<HeightField>();
  field->columns = 3;
  field->rows = 3;
  field->spacingX = 2.0f;
  field->spacingZ = 2.0f;
  // Nine samples for 3 columns and 3 rows; index 4 is column 1, row 1.
  field->heights = {0, 0, 0, 0, 2, 0, 0, 0, 0};  // a bump of 2 in the middle sample
  ColliderDesc h;
  h.shape = HeightFieldShape{field};
  world.addStaticCollider(Pose{{20, 0, 20}, {1, 0, 0, 0}}, h);
  // The pose places the field's corner sample and not its centre: with a spacing of 2, the middle
  // sample lies at 20 + 2 = 22 on both axes.
  auto peak = world.raycast({22, 10, 22}, {0, -1, 0});
  ASSERT_TRUE(peak);
  EXPECT_NEAR(peak->point.y, 2.0f, 1e-3f);
  // On the slope up to the bump: 1 or 1.5 high, whichever way the cell is split into triangles.
  auto slope = world.raycast({21.5f, 10, 21.5f}, {0, -1, 0});
  ASSERT_TRUE(slope);
  EXPECT_GT(slope->point.y, 0.9f);
  EXPECT_LT(slope->point.y, 1.6f);
  // Depending on the split, the triangle rises along one axis or along both, which gives a normal
  // with y of about 0.71 or 0.58. The bounds admit both and rule out flat ground.
  EXPECT_GT(slope->normal.y, 0.5f);
  EXPECT_LT(slope->normal.y, 0.99f);
}

TEST_F(QueryTest, DefaultQueriesIgnoreTriggersAndHonourLayers) {
  addFloor(world);
  ColliderDesc t;
  t.trigger = true;
  t.shape = BoxShape{glm::vec3(1.0f)};
  ColliderHandle trigger = world.addStaticCollider(Pose{{0, 3, 0}, {1, 0, 0, 0}}, t);
  auto hit = world.raycast({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 10.0f, 1e-3f);
  // The volume spans y = 2 to 4 above the floor. The plain ray goes through it and travels the
  // full 10; with this filter it stops at the trigger.
  QueryFilter withTriggers;
  withTriggers.hitTriggers = true;
  auto seen = world.raycast({0, 10, 0}, {0, -1, 0}, kUnbounded, withTriggers);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->collider, trigger);
  EXPECT_TRUE(world.overlapSphere({0, 3, 0}, 0.5f).empty());
  EXPECT_EQ(world.overlapSphere({0, 3, 0}, 0.5f, withTriggers).size(), 1u);

  BodyDesc d;
  d.layer = 4;
  d.pose.position = {0, 6, 0};
  BodyHandle onFour = world.createBody(d);
  world.addCollider(onFour, ColliderDesc{});
  QueryFilter notFour;
  // Layers are bits, not indices: clearing the bit 4 from the mask hides the body whose layer is
  // 4.
  notFour.layers = kAllLayers & ~4u;
  EXPECT_EQ(world.raycast({0, 10, 0}, {0, -1, 0})->body, onFour);
  // With the body filtered out the ray goes on to the floor, which has no body. The trigger in
  // between is still ignored, since this filter does not ask for triggers.
  EXPECT_TRUE(world.raycast({0, 10, 0}, {0, -1, 0}, kUnbounded, notFour)->body.isNone());
  QueryFilter ignoring;
  ignoring.ignoreBody = onFour;
  EXPECT_TRUE(world.raycast({0, 10, 0}, {0, -1, 0}, kUnbounded, ignoring)->body.isNone());
}

TEST_F(QueryTest, OverlapCountsEveryCollider) {
  ColliderHandle floor = addFloor(world);
  BodyDesc d;
  d.pose.position = {0, 1, 0};
  BodyHandle twin = world.createBody(d);
  ColliderDesc c;
  c.shape = SphereShape{0.3f};
  c.local.position = {-0.5f, 0, 0};
  ColliderHandle left = world.addCollider(twin, c);
  c.local.position = {0.5f, 0, 0};
  ColliderHandle right = world.addCollider(twin, c);
  addBox(world, {10, 1, 0});

  // The spheres sit 0.5 to either side of the query's centre and belong to one body, yet each
  // gives its own hit. The floor is 1.0 below, out of reach of 0.9 but within the 1.2 used further
  // down.
  auto hits = world.overlapSphere({0, 1, 0}, 0.9f);  // clear of the floor
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].body, twin);
  EXPECT_EQ(hits[1].body, twin);
  EXPECT_NE(hits[0].collider, hits[1].collider);
  // The order of the hits is not fixed, so either collider may come first.
  EXPECT_TRUE((hits[0].collider == left || hits[0].collider == right));

  auto withFloor = world.overlapSphere({0, 1, 0}, 1.2f);
  EXPECT_EQ(withFloor.size(), 3u);
  bool sawFloor = false;
  for (const auto& h : withFloor) sawFloor |= h.collider == floor;
  EXPECT_TRUE(sawFloor);
  EXPECT_TRUE(world.overlapSphere({0, 10, 0}, 1.0f).empty());
  EXPECT_THROW(world.overlapSphere({0, 0, 0}, 0.0f), PhysicsError);
}

TEST_F(QueryTest, SweepStopsAtTheFirstSurface) {
  ColliderDesc wall;
  wall.shape = BoxShape{{0.5f, 5, 5}};
  ColliderHandle w = world.addStaticCollider(Pose{{10, 0, 0}, {1, 0, 0, 0}}, wall);
  // The last argument is the whole displacement, length included. The wall's near face is at x =
  // 9.5 and the sphere's radius is 1, so its centre travels 8.5 before touching, and the contact
  // point lies on the wall.
  auto hit = world.sweep(SphereShape{1.0f}, Pose{{0, 0, 0}, {1, 0, 0, 0}}, {20, 0, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, w);
  EXPECT_NEAR(hit->distance, 8.5f, 0.02f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 9.5f, 0.02f);
  // After moving 5 the sphere's front is only at x = 6, well short of the wall.
  EXPECT_FALSE(world.sweep(SphereShape{1.0f}, Pose{{0, 0, 0}, {1, 0, 0, 0}}, {5, 0, 0}));
  // A triangle mesh can be swept against but not swept itself, so it is refused as the moving
  // shape.
  EXPECT_THROW(world.sweep(MeshShape{cubeMesh(1)}, Pose{}, {1, 0, 0}), PhysicsError);
}

}  // namespace
}  // namespace quelmo::physics
