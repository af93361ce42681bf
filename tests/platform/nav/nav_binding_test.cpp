// The navigation mesh of a loaded scene and the NavMeshAgent component walking its object over it.

#include <glm/geometric.hpp>

#include <cmath>

#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_system.h"
#include "tests/platform/physics/scene_fixture.h"

namespace quelmo::testing {
namespace {

using nav::NavMeshAgent;

// A 30 x 30 floor (top at y = 0) with a wall across the middle from z = -6 to 6; the agent carries a box
// collider of its own, which must not end up in the mesh.
const std::string kWalledScene = R"([
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [30, 1, 30]}}]},
  {"name": "Wall", "position": [0, 1.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 3, 12]}}]},
  {"name": "Zone", "position": [8, 0, 8], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]},
  {"name": "Enemy", "position": [-8, 0, 0], "components": [
     {"type": "NavMeshAgent", "fields": {"speed": 4, "acceleration": 10, "stoppingDistance": 0.5}},
     {"type": "BoxCollider"}]}])";

class NavBindingTest : public SceneFixture {
 protected:
  NavBindingTest() { nav::registerTypes(*registry); }
  void prepare(Engine& e) override { nav::installNavigation(e); }
  nav::NavMeshSystem& navigation() const { return nav::navigationOf(*engine); }
};

TEST_F(NavBindingTest, SceneWithAgentsGetsItsMeshFromStaticCollidersWhenItLoads) {
  load(kWalledScene);
  EXPECT_EQ(navigation().builds(), 1u);
  ASSERT_NE(navigation().mesh(), nullptr);
  // Floor and wall, twelve triangles each: no trigger, no agent's own collider.
  EXPECT_EQ(nav::staticGeometry(*engine).indices.size(), 2u * 36u);
  engine->reloadScene();
  engine->step();
  EXPECT_NE(navigation().mesh(), nullptr);
  EXPECT_EQ(navigation().builds(), 1u) << "the same scene reuses its cached mesh";
}

TEST_F(NavBindingTest, AgentWalksAroundTheWallToItsTargetAndReportsWhatIsLeft) {
  load(kWalledScene);
  auto& agent = get<NavMeshAgent>("Enemy");
  ASSERT_TRUE(agent.setDestination({8, 0, 0}));
  const float initial = agent.remainingDistance();
  EXPECT_GT(initial, 2 * std::sqrt(8.0f * 8.0f + 6.0f * 6.0f) - 0.5f) << "round the wall, not through it";
  float halfway = -1;
  float widest = 0;
  int frames = 0;
  for (; frames < 600 && !agent.arrived(); ++frames) {
    engine->step();
    Vec3 p = obj("Enemy").transform().position();
    widest = std::max(widest, std::abs(p.z));
    EXPECT_FALSE(std::abs(p.x) < 0.5f && std::abs(p.z) < 6) << "inside the wall at frame " << frames;
    if (halfway < 0 && agent.remainingDistance() < initial / 2) halfway = static_cast<float>(frames);
  }
  ASSERT_TRUE(agent.arrived()) << "remaining " << agent.remainingDistance();
  Vec3 end = obj("Enemy").transform().position();
  EXPECT_NEAR(glm::length(Vec3(end.x - 8, 0, end.z)), 0.5f, 0.05f) << "stops at the stopping distance";
  EXPECT_LE(agent.remainingDistance(), agent.stoppingDistance + 0.011f);
  EXPECT_GT(widest, 6.0f);
  // 4 units/s over the path: about initial / 4 seconds, the halfway mark near half of that.
  EXPECT_NEAR(frames * 0.02f, initial / 4, 1.0f);
  EXPECT_NEAR(halfway * 0.02f, initial / 8, 0.6f);
  EXPECT_GT(glm::dot(obj("Enemy").transform().forward(), Vec3(1, 0, 0)), 0.5f) << "faces the way it went";
  steps(30);
  EXPECT_NEAR(glm::length(obj("Enemy").transform().position() - end), 0, 1e-3f) << "stays arrived";

  // Moved by other means, the agent carries on from there.
  obj("Enemy").transform().setPosition({8, 0, 5});
  engine->step();
  EXPECT_FALSE(agent.arrived());
  EXPECT_NEAR(agent.remainingDistance(), 5, 0.3f);
}

TEST_F(NavBindingTest, WithoutAMeshTheAgentStaysAndSaysSoOnce) {
  load(R"([{"name": "Lost", "position": [1, 2, 3], "components": [{"type": "NavMeshAgent"}]}])");
  auto& agent = get<NavMeshAgent>("Lost");
  EXPECT_FALSE(agent.setDestination({5, 0, 0}));
  steps(5);
  EXPECT_EQ(engine->log().countContaining("NavMeshAgent on \"Lost\": the scene has no navigation mesh"), 1u);
  EXPECT_EQ(obj("Lost").transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(agent.remainingDistance(), 0);
  EXPECT_FALSE(agent.arrived());
}

}  // namespace
}  // namespace quelmo::testing
