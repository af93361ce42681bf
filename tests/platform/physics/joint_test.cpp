// Joints: the world's cone-twist and hinge constraints, and the joint components of a scene.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/platform/physics/physics_test_util.h"
#include "tests/platform/physics/scene_fixture.h"

namespace quelmo::physics {
namespace {

using testing::addBox;

// The member order matters: top and bar are created in world by their initialisers, so world has
// to be declared before them.
class JointTest : public ::testing::Test {
 protected:
  PhysicsWorld world;
  // A fixed 1 x 1 x 1 block at the origin and a dynamic bar below it, joined at the block's bottom face.
  BodyHandle top = addBox(world, {0, 0, 0}, glm::vec3(0.5f), BodyType::Static);
  // The bar spans y = -2 to -1, so its top starts 0.5 below the block's bottom face. Once a joint
  // exists, the solver has to close that gap.
  BodyHandle bar = addBox(world, {0, -1.5f, 0}, {0.1f, 0.5f, 0.1f}, BodyType::Dynamic, 2.0f);

  // Describes a joint between the block's bottom and the bar's top. Both frames get the same
  // rotation, so the joint is at rest when both bodies have the same orientation. Tests change
  // single fields of the result before creating the joint.
  JointDesc joined(JointType type, glm::vec3 axis = {1, 0, 0}) const {
    JointDesc d;
    d.type = type;
    d.bodyA = top;
    d.bodyB = bar;
    // Turns x onto the axis (unit, along a coordinate axis here).
    const glm::vec3 turn = glm::cross(glm::vec3(1, 0, 0), axis);
    // When the axis is x the cross product is zero and normalizing it would give NaN, so the
    // identity is used. Otherwise x is turned by 90 degrees about the cross product: for axis z
    // that is (0, -1, 0), and the turn takes x to z.
    const glm::quat frame = glm::length(turn) < 1e-6f ? glm::quat(1, 0, 0, 0)
                                                      : glm::angleAxis(1.5707964f, glm::normalize(turn));
    d.frameA = Pose{{0, -0.5f, 0}, frame};
    d.frameB = Pose{{0, 0.5f, 0}, frame};
    return d;
  }
  // The bar's top end in world space. While a joint holds, it should lie at (0, -0.5, 0), the
  // middle of the block's bottom face.
  glm::vec3 anchorOnBar() const {
    const Pose p = world.pose(bar);
    return p.position + p.rotation * glm::vec3(0, 0.5f, 0);
  }
  // The bar's tilt from hanging straight down, degrees.
  float tilt() const {
    // The angle comes from the dot product of the bar's own down direction with the world's, which
    // is -down.y. Rounding can push that slightly past 1, where acos gives NaN, hence the clamp.
    // The result has no sign, so swings to either side count alike.
    const glm::vec3 down = world.pose(bar).rotation * glm::vec3(0, -1, 0);
    return glm::degrees(std::acos(std::clamp(-down.y, -1.0f, 1.0f)));
  }
  void run(float seconds) {
    // Multiplies the step index instead of summing steps, so rounding errors do not pile up. A
    // time that is no whole number of steps is rounded up.
    for (int i = 0; i * PhysicsWorld::kStep < seconds; ++i) world.step();
  }
};

// Kicked sideways hard, each joint keeps the bar's end at the block and its swing within the limits.
struct HoldCase {
  const char* name;
  JointType type;
  float limit;  // degrees of tilt the limits allow
};

TEST_F(JointTest, BothKindsHoldTheBodiesTogetherWithinTheirLimits) {
  for (const HoldCase& c : {HoldCase{"cone-twist, 30 degree cone", JointType::ConeTwist, 30},
                            HoldCase{"hinge, 0..40 about z", JointType::Hinge, 40}}) {
    SCOPED_TRACE(c.name);
    // Both cases share one world, and the first leaves the bar swung and moving. Pose and both
    // velocities are put back before the next joint is made.
    world.teleport(bar, Pose{{0, -1.5f, 0}, {1, 0, 0, 0}});
    world.setVelocity(bar, glm::vec3(0));
    world.setAngularVelocity(bar, glm::vec3(0));
    // The hinge turns about z. The cone's axis points down along the hanging bar, so tilting the
    // bar is swing and not twist.
    JointDesc d = joined(c.type, c.type == JointType::Hinge ? glm::vec3(0, 0, 1) : glm::vec3(0, -1, 0));
    d.swingSpan1 = d.swingSpan2 = 30;
    d.lowerLimit = 0;
    d.upperLimit = 40;
    JointHandle j = world.createJoint(d);
    EXPECT_TRUE(world.jointActive(j));
    // The z part of the kick runs along the hinge's axis, so that joint has to absorb it; the
    // position check on z below looks at this.
    world.setVelocity(bar, c.type == JointType::Hinge ? glm::vec3(-4, 0, 2) : glm::vec3(4, 0, 2));
    float widest = 0, apart = 0;
    for (int i = 0; i < 100; ++i) {
      world.step();
      widest = std::max(widest, tilt());
      // The solver pulls the ends together over a few steps after the kick.
      if (i >= 10) apart = std::max(apart, glm::length(anchorOnBar() - glm::vec3(0, -0.5f, 0)));
    }
    EXPECT_LT(apart, 0.06f);
    // The bar must pass 60% of the limit and may overshoot it by less than 6 degrees: between 18
    // and 36 for the cone, 24 and 46 for the hinge. Without the lower bound, a joint that locked
    // the bar would pass.
    EXPECT_GT(widest, c.limit * 0.6f) << "the kick swung it";
    EXPECT_LT(widest, c.limit + 6) << "the limit stops it";
    if (c.type == JointType::Hinge) {
      EXPECT_LT(std::fabs(world.pose(bar).position.z), 0.05f) << "a hinge turns about its axis only";
    }
    world.destroyJoint(j);
    EXPECT_FALSE(world.alive(j));
  }
  EXPECT_EQ(world.jointCount(), 0u);
  // Free now, the bar falls.
  run(0.5f);
  // While joined, the bar's centre stays within about 0.5 of the anchor at y = -0.5, so it gets
  // below -2 only if the joint really let go.
  EXPECT_LT(world.pose(bar).position.y, -2.0f);
}

TEST_F(JointTest, AJointWaitsWhileABodyIsOutOfTheWorldAndGoesWithIt) {
  JointHandle j = world.createJoint(joined(JointType::ConeTwist));
  // Disabling a body only suspends its joint: the handle stays alive and the joint becomes active
  // again with the body. Destroying the body, further down, removes the joint as well.
  world.setEnabled(bar, false);
  EXPECT_TRUE(world.alive(j));
  EXPECT_FALSE(world.jointActive(j));
  world.step();
  world.setEnabled(bar, true);
  EXPECT_TRUE(world.jointActive(j));
  run(1);
  EXPECT_LT(glm::length(anchorOnBar() - glm::vec3(0, -0.5f, 0)), 0.02f);
  world.destroyBody(bar);
  EXPECT_FALSE(world.alive(j));
  EXPECT_EQ(world.jointCount(), 0u);
  run(0.1f);  // nothing refers to the dead body
}

TEST_F(JointTest, BadDescriptionsAreRefusedNamingTheValue) {
  // Each case spoils one valid description and names the text that the error message must contain.
  struct Bad {
    const char* expected;
    void (*change)(JointDesc&);
  };
  const Bad cases[] = {
      {"same body", [](JointDesc& d) { d.bodyB = d.bodyA; }},
      {"not alive", [](JointDesc& d) { d.bodyB = BodyHandle{}; }},
      {"swingSpan1", [](JointDesc& d) { d.swingSpan1 = -1; }},
      {"twistSpan", [](JointDesc& d) { d.twistSpan = 200; }},
      {"upperLimit", [](JointDesc& d) { d.type = JointType::Hinge, d.lowerLimit = 10, d.upperLimit = 5; }},
      {"not finite", [](JointDesc& d) { d.frameA.position.x = NAN; }},
  };
  for (const Bad& b : cases) {
    JointDesc d = joined(JointType::ConeTwist);
    b.change(d);
    try {
      world.createJoint(d);
      // Does not end the test, so the remaining cases still run after one was wrongly accepted.
      ADD_FAILURE() << "accepted: " << b.expected;
    } catch (const PhysicsError& e) {
      EXPECT_NE(std::string(e.what()).find(b.expected), std::string::npos) << e.what();
    }
  }
  // A refused description must leave no half-made joint behind.
  EXPECT_EQ(world.jointCount(), 0u);
}

}  // namespace
}  // namespace quelmo::physics

namespace quelmo::testing {
namespace {

class JointComponents : public SceneFixture {};

// A chain in content: Lamp (kinematic) -> Arm (cone-twist) -> Hand (hinge), the hand's joint listed
// before its body wakes. Switched off and on, the chain is joined again.
TEST_F(JointComponents, AChainInContentHangsTogetherAndRejoinsAfterASwitchOff) {
  // Positions are relative to the parent, so Lamp, Arm and Hand sit at y = 5, 4.3 and 3.3. The
  // lamp's bottom and the arm's top are both at 4.8, the arm's end and the hand's top both at 3.8,
  // so both joints start without a gap.
  load(R"([
    {"name": "Lamp", "position": [0, 5, 0], "components": [
      {"type": "Rigidbody", "fields": {"isKinematic": true}}, {"type": "BoxCollider", "fields": {"size": [0.4, 0.4, 0.4]}}],
     "children": [
      {"name": "Arm", "position": [0, -0.7, 0], "components": [
        {"type": "ConeTwistJoint", "fields": {"connectedBody": {"ref": "Lamp"}, "anchor": [0, 0.5, 0],
          "axis": [0, -1, 0], "swingSpan1": 40, "swingSpan2": 40, "twistSpan": 10}},
        {"type": "Rigidbody", "fields": {"mass": 2}},
        {"type": "CapsuleCollider", "fields": {"radius": 0.1, "height": 1}}],
       "children": [
        {"name": "Hand", "position": [0, -1, 0], "components": [
          {"type": "Rigidbody", "fields": {"mass": 1}},
          {"type": "CapsuleCollider", "fields": {"radius": 0.1, "height": 1}},
          {"type": "HingeJoint", "fields": {"connectedBody": {"ref": "Lamp/Arm"}, "anchor": [0, 0.5, 0],
            "lowerLimit": -90, "upperLimit": 0}}]}]}]}])");
  auto& arm = get<physics::ConeTwistJoint>("Arm");
  auto& hand = get<physics::HingeJoint>("Hand");
  // Loading runs a frame without a physics step, so the joints are checked only after this first
  // one.
  steps(1);
  EXPECT_TRUE(arm.active());
  EXPECT_TRUE(hand.active());
  get<physics::Rigidbody>("Hand").setVelocity(Vec3(0, 0, 8));
  steps(100);
  const Vec3 lampBottom = obj("Lamp").transform().position() - Vec3(0, 0.2f, 0);
  const Vec3 armTop = obj("Arm").transform().transformPoint(Vec3(0, 0.5f, 0));
  const Vec3 armEnd = obj("Arm").transform().transformPoint(Vec3(0, -0.5f, 0));
  const Vec3 handTop = obj("Hand").transform().transformPoint(Vec3(0, 0.5f, 0));
  EXPECT_LT(distance(armTop, lampBottom), 0.05f);
  EXPECT_LT(distance(armEnd, handTop), 0.05f);
  // The hand hangs at 3.3 when at rest and swinging can only raise it, so 2.5 leaves room for a
  // little stretch but none for a fall.
  EXPECT_GT(obj("Hand").transform().position().y, 2.5f) << "held up, not fallen";

  SceneObject& armObject = obj("Arm");
  armObject.setActive(false);
  EXPECT_FALSE(arm.active());
  // Hand is a child of Arm, and its joint leaves the world too when Arm is switched off. The
  // handle is asked for again here instead of being kept from before.
  EXPECT_FALSE(physics().world().alive(hand.handle()));
  armObject.setActive(true);
  steps(1);
  EXPECT_TRUE(arm.active());
  EXPECT_TRUE(hand.active());
  expectNoErrors();
}

}  // namespace
}  // namespace quelmo::testing
