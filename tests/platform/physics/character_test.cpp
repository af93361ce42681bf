#include "platform/physics/character_motor.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace quelmo::physics {
namespace {

using testing::aboutAxis;
using testing::addFloor;
using testing::kDt;

class CharacterTest : public ::testing::Test {
 protected:
  CharacterTest() { floor = addFloor(world); }

  // A frame of walking as a game would do it: the walk, then a constant fall of 9.81 units per second.
  void walk(CharacterMotor& c, glm::vec3 velocity, int frames) {
    for (int i = 0; i < frames; ++i) {
      c.move(velocity * kDt);
      c.move(glm::vec3(0, -9.81f * kDt, 0));
      world.step();
    }
  }
  void addBlock(glm::vec3 center, glm::vec3 half) {
    ColliderDesc d;
    d.shape = BoxShape{half};
    world.addStaticCollider(Pose{center, {1, 0, 0, 0}}, d);
  }
  // A ramp rising along +x from x = 2 at `degrees`.
  void addRamp(float degrees) {
    ColliderDesc d;
    d.shape = BoxShape{{10, 0.5f, 5}};
    float a = glm::radians(degrees);
    // Tilt about z, then place it so its top surface starts at (2, 0).
    glm::vec3 alongTop(std::cos(a), std::sin(a), 0), normal(-std::sin(a), std::cos(a), 0);
    glm::vec3 center = glm::vec3(2, 0, 0) + alongTop * 10.0f - normal * 0.5f;
    world.addStaticCollider(Pose{center, aboutAxis(degrees, {0, 0, 1})}, d);
  }

  PhysicsWorld world;
  ColliderHandle floor;
};

TEST_F(CharacterTest, FallsUntilItLandsThenIsGrounded) {
  CharacterMotor c(world, CharacterSettings{}, {0, 3, 0});
  EXPECT_FALSE(c.grounded());
  c.move({0, -9.81f * kDt, 0});
  EXPECT_FALSE(c.grounded());
  EXPECT_NEAR(c.position().y, 3.0f - 9.81f * kDt, 1e-4f);
  int frames = 0;
  while (!c.grounded() && frames < 100) {
    c.move({0, -9.81f * kDt, 0});
    ++frames;
  }
  EXPECT_TRUE(c.grounded());
  EXPECT_TRUE(c.collisionFlags().below);
  EXPECT_NEAR(frames, 3.0f / (9.81f * kDt), 2.0f);
  EXPECT_NEAR(c.position().y, 0.0f, 0.05f);  // standing on the floor, a skin above it
  EXPECT_GE(c.position().y, 0.0f);
}

TEST_F(CharacterTest, ClimbsAStepBelowTheStepOffsetOnly) {
  addBlock({5.5f, 0.125f, 0}, {3, 0.125f, 5});  // 0.25 high, from x = 2.5
  addBlock({5.5f, 0.3f, 10}, {3, 0.3f, 5});     // 0.6 high, from x = 2.5 (z 5..15)
  CharacterSettings s;
  s.stepOffset = 0.35f;
  CharacterMotor low(world, s, {0, 0.05f, 0});
  CharacterMotor high(world, s, {0, 0.05f, 10});
  walk(low, {2, 0, 0}, 5);
  walk(high, {2, 0, 0}, 5);
  walk(low, {2, 0, 0}, 95);  // 4 units in all
  walk(high, {2, 0, 0}, 95);
  EXPECT_NEAR(low.position().y, 0.25f, 0.05f) << "x = " << low.position().x;
  EXPECT_NEAR(low.position().x, 4.0f, 0.05f);
  EXPECT_NEAR(high.position().y, 0.0f, 0.05f);
  EXPECT_LT(high.position().x, 2.5f - 0.5f + 0.05f);  // pressed against the face, radius 0.5
  EXPECT_TRUE(high.move({0.04f, 0, 0}).sides);
  EXPECT_FALSE(low.move({0.04f, 0, 0}).sides);
}

TEST_F(CharacterTest, SlidesAlongAWall) {
  addBlock({0, 2, 3}, {20, 2, 0.5f});  // wall face at z = 2.5
  CharacterMotor c(world, CharacterSettings{}, {0, 0.05f, 0});
  walk(c, {0, 0, 1}, 5);
  walk(c, glm::normalize(glm::vec3(1, 0, 1)) * 3.0f, 100);
  EXPECT_NEAR(c.position().z, 2.0f, 0.05f);  // radius 0.5 off the face
  EXPECT_GT(c.position().x, 3.0f);           // kept going along it
  EXPECT_NEAR(c.position().y, 0.0f, 0.05f);
  c.move(glm::vec3(0.05f, 0, 0.05f));
  EXPECT_TRUE(c.collisionFlags().sides);
}

TEST_F(CharacterTest, WalksUpGentleSlopesButNotSteepOnes) {
  CharacterSettings s;
  s.slopeLimit = 45.0f;
  addRamp(30.0f);
  CharacterMotor gentle(world, s, {0, 0.05f, 0});
  walk(gentle, {2, 0, 0}, 150);  // 6 units along x
  EXPECT_GT(gentle.position().y, 1.5f);
  EXPECT_TRUE(gentle.grounded());
}

TEST_F(CharacterTest, SteepSlopeStopsTheCharacter) {
  CharacterSettings s;
  s.slopeLimit = 45.0f;
  addRamp(60.0f);
  CharacterMotor steep(world, s, {0, 0.05f, 0});
  walk(steep, {2, 0, 0}, 150);
  EXPECT_LT(steep.position().y, 0.4f);
  EXPECT_LT(steep.position().x, 2.5f);
}

TEST_F(CharacterTest, CeilingSetsTheFlagAbove) {
  addBlock({0, 3.5f, 0}, {5, 0.5f, 5});  // underside at y = 3
  CharacterMotor c(world, CharacterSettings{}, {0, 0.05f, 0});
  CollisionFlags f = c.move({0, 2, 0});
  EXPECT_TRUE(f.above);
  EXPECT_NEAR(c.position().y, 1.0f, 0.05f);  // head (top at 2 above the feet) stopped under it
}

TEST_F(CharacterTest, CollisionSwitchedOffHidesTheCapsuleButKeepsItsMovesSolid) {
  CharacterMotor c(world, CharacterSettings{}, {0, 0.05f, 0});
  auto seen = world.raycast({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->body, c.body());
  c.setDetectCollisions(false);
  seen = world.raycast({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->collider, floor);
  for (int i = 0; i < 10; ++i) c.move({0, -9.81f * kDt, 0});
  EXPECT_GE(c.position().y, 0.0f);
  EXPECT_TRUE(c.grounded());
  c.setDetectCollisions(true);
  seen = world.raycast({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->body, c.body());
}

TEST_F(CharacterTest, BadSettingsAreRefused) {
  CharacterSettings s;
  s.height = 0.5f;
  EXPECT_THROW(CharacterMotor(world, s, {0, 0, 0}), PhysicsError);
  s = CharacterSettings{};
  s.slopeLimit = 120.0f;
  EXPECT_THROW(CharacterMotor(world, s, {0, 0, 0}), PhysicsError);
}

}  // namespace
}  // namespace quelmo::physics
