#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace quelmo::nav {
namespace {

// A 20 x 20 floor with a wall across the middle, from z = -6 to 6: the way from west to east goes round it.
NavGeometry walledFloor() {
  NavGeometry g;
  g.appendQuad(-10, -10, 10, 10, 0);
  g.appendBox({0, 1.5f, 0}, {0.5f, 1.5f, 6});
  return g;
}

bool insideWall(glm::vec3 p) {
  return std::abs(p.x) < 0.5f && std::abs(p.z) < 6.0f;
}

class NavTest : public ::testing::Test {
 protected:
  NavTest() : mesh(NavMesh::build(walledFloor())) {}
  std::shared_ptr<const NavMesh> mesh;
};

TEST_F(NavTest, PathGoesAroundTheObstacle) {
  auto path = mesh->findPath({-8, 0, 0}, {8, 0, 0});
  ASSERT_TRUE(path);
  EXPECT_FALSE(path->partial);
  ASSERT_GE(path->corners.size(), 3u);
  // Round an end of the wall (|z| >= 6 plus the agent's radius) rather than straight through (16).
  EXPECT_GT(path->length(), 2.0f * std::sqrt(8.0f * 8.0f + 6.0f * 6.0f) - 0.5f);
  EXPECT_NEAR(path->corners.back().x, 8.0f, 0.05f);
  for (const glm::vec3& c : path->corners) EXPECT_FALSE(insideWall(c));
  EXPECT_FALSE(mesh->findPath({-8, 0, 0}, {50, 0, 50}));  // off the mesh
}

TEST_F(NavTest, AgentReachesTheTargetAroundTheObstacle) {
  AgentSettings s;
  s.speed = 4.0f;
  s.acceleration = 20.0f;
  NavAgent agent(mesh, {-8, 0, 0}, s);
  ASSERT_TRUE(agent.setDestination({8, 0, 0}));
  const float initial = agent.remainingDistance();
  EXPECT_GT(initial, 18.0f);
  EXPECT_FALSE(agent.arrived());
  int steps = 0;
  float previous = initial;
  int increases = 0;
  while (!agent.arrived() && steps < 2000) {
    agent.step(0.02f);
    ++steps;
    ASSERT_FALSE(insideWall(agent.position())) << "step " << steps;
    if (agent.remainingDistance() > previous + 1e-3f) ++increases;
    previous = agent.remainingDistance();
  }
  ASSERT_TRUE(agent.arrived());
  EXPECT_LT(glm::length(agent.position() - glm::vec3(8, agent.position().y, 0)), 0.05f);
  EXPECT_LT(agent.remainingDistance(), 0.02f);
  EXPECT_EQ(increases, 0);  // the remaining distance only goes down
  // Walking the path at up to 4 units per second takes at least length / 4.
  EXPECT_GE(steps * 0.02f, initial / 4.0f);
  EXPECT_LT(steps * 0.02f, initial / 4.0f + 2.0f);
  for (int i = 0; i < 50; ++i) agent.step(0.02f);  // stays put once there
  EXPECT_LT(glm::length(agent.velocity()), 1e-3f);
}

TEST_F(NavTest, StoppingDistanceStopsShortAlongThePath) {
  AgentSettings s;
  s.stoppingDistance = 2.0f;
  s.acceleration = 20.0f;
  NavAgent agent(mesh, {-8, 0, 8}, s);
  ASSERT_TRUE(agent.setDestination({8, 0, 8}));  // straight along the open north side
  for (int i = 0; i < 1000 && !agent.arrived(); ++i) agent.step(0.02f);
  ASSERT_TRUE(agent.arrived());
  EXPECT_NEAR(agent.remainingDistance(), 2.0f, 0.05f);
  EXPECT_NEAR(agent.position().x, 6.0f, 0.1f);
}

TEST_F(NavTest, UnreachableTargetGivesAPartialPath) {
  NavGeometry g = walledFloor();
  g.appendQuad(30, 30, 40, 40, 0);  // an island nobody can walk to
  auto islands = NavMesh::build(g);
  NavAgent agent(islands, {-8, 0, 0});
  ASSERT_TRUE(agent.setDestination({35, 0, 35}));
  EXPECT_TRUE(agent.pathPartial());
  EXPECT_LE(agent.destination().x, 10.0f);
  EXPECT_FALSE(agent.setDestination({100, 0, 100}));
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
}

TEST(NavMeshCacheTest, BuildsOncePerKeyAndGeometry) {
  NavMeshCache cache;
  NavGeometry g = walledFloor();
  auto first = cache.get("demo scene", g);
  auto again = cache.get("demo scene", g);
  EXPECT_EQ(first, again);
  EXPECT_EQ(cache.builds(), 1u);
  g.appendBox({5, 0.5f, 5}, glm::vec3(0.5f));
  auto changed = cache.get("demo scene", g);
  EXPECT_NE(changed, first);
  EXPECT_EQ(cache.builds(), 2u);
  cache.get("other", g);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(NavMeshBuildTest, BadGeometryIsRefusedWithTheReason) {
  NavGeometry g;
  g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  g.indices = {0, 1, 5};
  try {
    NavMesh::build(g);
    FAIL() << "no error";
  } catch (const NavError& e) {
    EXPECT_NE(std::string(e.what()).find("out of range"), std::string::npos) << e.what();
  }
  NavGeometry wall;
  wall.appendBox({0, 5, 0}, {0.1f, 5, 0.1f});  // nothing an agent can stand on
  EXPECT_THROW(NavMesh::build(wall), NavError);
}

}  // namespace
}  // namespace quelmo::nav
