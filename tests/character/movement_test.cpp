// The walking character on its owner: which key wins, the constant fall, the chat lock, the animation
// parameters of a standing character and the jump, on the shipped man and woman templates.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/anim/animator.h"
#include "tests/character/character_peers.h"

namespace quelmo::testing {
namespace {

class Walking : public CharacterPeers {};

// Local axes of a velocity: (right, up, forward) of the character.
Vec3 inLocalAxes(const RPGMovement& c, Vec3 v) {
  return Vec3(glm::dot(v, c.transform().right()), glm::dot(v, c.transform().up()),
              glm::dot(v, c.transform().forward()));
}

float heading(const RPGMovement& c) {
  const Vec3 f = c.transform().forward();
  return std::atan2(f.x, f.z) * 57.29578f;
}

struct KeyCase {
  const char* name;
  std::vector<const char*> keys;
  Vec3 velocity;      // in units of (StrafeSpeed, -, Forward/BackwardSpeed) as picked below
  int turn;           // -1, 0, 1: m_CurrentTurnSpeed in RotateSpeed
  int headingChange;  // -1, 0, 1
};

TEST_F(Walking, OneKeyWinsAndTheTurnsOfAAndDCancel) {
  Engine& a = peer("a");
  const std::vector<KeyCase> cases = {
      {"W", {"W"}, {0, 0, 1}, 0, 0},
      {"S", {"S"}, {0, 0, -1}, 0, 0},
      {"W and S: backward", {"W", "S"}, {0, 0, -1}, 0, 0},
      {"W and E: right, no forward part", {"W", "E"}, {1, 0, 0}, 0, 0},
      {"W and Q: left", {"W", "Q"}, {-1, 0, 0}, 0, 0},
      {"Q and E: E", {"Q", "E"}, {1, 0, 0}, 0, 0},
      {"S and E: E", {"S", "E"}, {1, 0, 0}, 0, 0},
      {"A", {"A"}, {0, 0, 0}, -1, -1},
      {"D", {"D"}, {0, 0, 0}, 1, 1},
      {"A and D: no turn, reported right", {"A", "D"}, {0, 0, 0}, 1, 0},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.name);
    RPGMovement& c = spawn(a);
    auto& replication = *c.object().getComponent<net::TransformView>();
    const float h0 = heading(c);
    for (const char* key : k.keys) hold(a, key);
    rounds(2);
    const Vec3 p0 = c.transform().position();
    const Vec3 local = inLocalAxes(c, c.m_CurrentMovement);
    const float forward = k.velocity.z > 0 ? c.ForwardSpeed : c.BackwardSpeed;
    EXPECT_NEAR(local.x, k.velocity.x * c.StrafeSpeed, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-4f);
    EXPECT_NEAR(local.z, k.velocity.z * forward, 1e-3f);
    EXPECT_FLOAT_EQ(c.m_CurrentTurnSpeed, static_cast<float>(k.turn) * c.RotateSpeed);
    EXPECT_EQ(replication.synchronizedVelocity(), c.m_CurrentMovement) << "handed over as it is";
    EXPECT_FLOAT_EQ(replication.synchronizedTurnSpeed(), c.m_CurrentTurnSpeed);
    // It moves at that velocity over the ground.
    rounds(6);
    const Vec3 moved = c.transform().position() - p0;
    if (k.headingChange == 0) {
      EXPECT_NEAR(glm::length(Vec3(moved.x, 0, moved.z)), glm::length(c.m_CurrentMovement) * 6 / 60.0f, 2e-3f);
      EXPECT_NEAR(heading(c), h0, 1e-3f);
    } else {
      EXPECT_NEAR(std::remainder(heading(c) - h0, 360.0f), k.headingChange * c.RotateSpeed * 8 / 60.0f, 0.05f);
    }
    for (const char* key : k.keys) hold(a, key, false);
    round();
    a.destroy(c.object());
    round();
  }
}

TEST_F(Walking, TheFallIsAConstantSpeedAndTheChatStopsInputButNotTheFallOrTheAnimation) {
  Engine& a = peer("a");
  RPGMovement& c = spawn(a, "VantroVehicles/GangWoman", Vec3(0, 20, 0));
  const Vec3 start = c.transform().position();
  ui::Gui::setChatOpen(true);
  for (const char* key : {"W", "A", "E"}) hold(a, key);
  round();
  hold(a, "Space");
  const float h0 = heading(c);
  const float y0 = c.transform().position().y;
  rounds(30);
  EXPECT_NEAR(c.transform().position().y, y0 - 9.81f * 0.5f, 1e-3f) << "9.81 units a second, not accelerating";
  EXPECT_NEAR(c.transform().position().x, start.x, 1e-4f);
  EXPECT_NEAR(c.transform().position().z, start.z, 1e-4f);
  EXPECT_NEAR(heading(c), h0, 1e-4f);
  EXPECT_EQ(c.m_CurrentMovement, Vec3(0));
  // The animation still follows what the object does: pushed forward by hand, it runs.
  auto& animator = *c.object().getComponent<anim::Animator>();
  for (int i = 0; i < 30; ++i) {
    c.transform().setPosition(c.transform().position() + c.transform().forward() * 0.5f);
    round();
  }
  EXPECT_FLOAT_EQ(animator.getFloat("Speed"), 1.0f);
  EXPECT_FLOAT_EQ(c.m_LastPosition.x, c.transform().position().x);
  ui::Gui::setChatOpen(false);
  round();
  EXPECT_GT(glm::length(c.m_CurrentMovement), 0.0f) << "input again once the chat closes";
}

TEST_F(Walking, AStandingCharactersSpeedFallsAtFivePerSecondAndItsDirectionIsZero) {
  Engine& a = peer("a");
  RPGMovement& c = spawn(a);
  auto& animator = *c.object().getComponent<anim::Animator>();
  hold(a, "E");
  rounds(30);
  EXPECT_FLOAT_EQ(animator.getFloat("Speed"), 1.0f) << "a strafe counts as full speed";
  EXPECT_NEAR(animator.getFloat("Direction"), 1.0f, 1e-3f);
  hold(a, "E", false);
  round();  // the release takes effect: the first frame standing
  EXPECT_NEAR(animator.getFloat("Speed"), 1.0f - 5.0f / 60.0f, 1e-4f);
  EXPECT_FLOAT_EQ(animator.getFloat("Direction"), 0.0f);
  rounds(12);  // 1 / (5 x 1/60) = 12 frames, give or take the rounding of the steps
  EXPECT_FLOAT_EQ(animator.getFloat("Speed"), 0.0f);
  EXPECT_FLOAT_EQ(c.smoothedSpeed(), 0.0f);
}

class JumpAtFrameRate : public CharacterPeers, public ::testing::WithParamInterface<double> {};

// The rise: 30 units a second for the 0.1 s window, less the constant fall over it.
TEST_P(JumpAtFrameRate, TheJumpReachesTheSameHeight) {
  const double fps = GetParam();
  Engine& a = peer("a", 1.0 / fps);
  RPGMovement& c = spawn(a, "VantroVehicles/bandit", Vec3(0, 0.5f, 0));
  rounds(static_cast<int>(fps));
  const float ground = c.transform().position().y;
  hold(a, "Space");
  round();
  EXPECT_TRUE(c.jumpFired);
  EXPECT_NEAR(c.transform().position().y, ground, 1e-4f) << "the frame of the press does not jump";
  float peak = ground;
  for (int i = 0; i < static_cast<int>(fps); ++i) {
    round();
    peak = std::max(peak, c.transform().position().y);
  }
  EXPECT_FALSE(c.jumpFired);
  const float expected = RPGMovement::kJumpSpeed * RPGMovement::kJumpWindow - RPGMovement::kFall * RPGMovement::kJumpWindow;
  // Frame rates whose frames do not end on the window's end fall for up to one more frame inside it.
  EXPECT_NEAR(peak - ground, expected, RPGMovement::kFall / fps + 1e-3) << fps << " frames a second";
  // The capsule keeps its skin width off the floor, whichever way it came down.
  EXPECT_NEAR(c.transform().position().y, ground, 0.025f) << "back on the ground within the second";
  EXPECT_TRUE(c.object().getComponent<physics::CharacterController>()->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, JumpAtFrameRate, ::testing::Values(30.0, 60.0, 144.0));

}  // namespace
}  // namespace quelmo::testing
