/*
 * Checks how rigid bodies in a PhysicsWorld react to forces, drag, locks, gravity, pose writes and
 * bad input. The usual path is to create a body, give it a collider, queue pushes or write poses,
 * call step, and read the pose and velocity back. Pushes wait for the step, while written
 * velocities, locks and poses show in reads or raycasts before it. Expected values come from
 * closed formulas that use kDt, the step length of 0.02, so a change to the step or to the
 * integration order shows up here as a number.
 */
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace quelmo::physics {
namespace {

using testing::aboutAxis;
using testing::addBox;
using testing::addFloor;
using testing::kDt;

class BodyTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for every test, so bodies never carry over. Gravity starts at
  // zero to leave velocities purely the result of what a test applies; tests that need a fall call
  // setGravity themselves.
  BodyTest() : world(WorldSettings{glm::vec3(0.0f)}) {}
  PhysicsWorld world;
};

// One step of each mode, on a 2 kg unit cube (inertia m/12 * (1 + 1) = 1/3 about every axis).
struct ModeCase {
  ForceMode mode;
  float linearChange;   // for a push of 10 along x
  float angularChange;  // for a twist of 1 about y
};

// Taking BodyTest as a base gives every mode its own weightless world, so one case cannot disturb
// the next.
class ForceModeTest : public BodyTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ForceModeTest, VelocityChangeOverOneStep) {
  const ModeCase& c = GetParam();
  // Push and twist go to separate bodies so that each result has one cause. With centres 5 apart
  // and half extents of 0.5, even the fastest case, 10 * 0.02 * 2 = 0.4 units in two steps, brings
  // no contact.
  BodyHandle pushed = addBox(world, {0, 0, 0}, glm::vec3(0.5f), BodyType::Dynamic, 2.0f);
  BodyHandle twisted = addBox(world, {5, 0, 0}, glm::vec3(0.5f), BodyType::Dynamic, 2.0f);
  world.addForce(pushed, {10, 0, 0}, c.mode);
  world.addTorque(twisted, {0, 1, 0}, c.mode);
  // Nothing acts before the step.
  EXPECT_FLOAT_EQ(world.velocity(pushed).x, 0.0f);
  world.step();
  // The tolerance is relative above 1 and absolute below it: an expected 10 allows 1e-3, an
  // expected 0.1 still allows 1e-4.
  EXPECT_NEAR(world.velocity(pushed).x, c.linearChange, 1e-4f * std::max(1.0f, c.linearChange));
  EXPECT_NEAR(world.velocity(pushed).y, 0.0f, 1e-6f);
  EXPECT_NEAR(world.angularVelocity(twisted).y, c.angularChange, 1e-3f * std::max(1.0f, c.angularChange));
  // The change acted once: the next step keeps the velocity.
  world.step();
  EXPECT_NEAR(world.velocity(pushed).x, c.linearChange, 1e-4f * std::max(1.0f, c.linearChange));
  // And the body moved by velocity * dt per step.
  EXPECT_NEAR(world.pose(pushed).position.x, 2.0f * c.linearChange * kDt,
              1e-4f * std::max(1.0f, c.linearChange));
}

// Force and Impulse divide by mass or inertia, the other two modes do not; Force and Acceleration
// are also scaled by the step. For the push of 10 on 2 kg that gives 0.1, 0.2, 5 and 10. For the
// twist of 1, dividing by the inertia of 1/3 multiplies by 3, giving 0.06, 0.02, 3 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ModeCase{ForceMode::Force, 10.0f / 2.0f * kDt, 3.0f * kDt},
                                           ModeCase{ForceMode::Acceleration, 10.0f * kDt, 1.0f * kDt},
                                           ModeCase{ForceMode::Impulse, 10.0f / 2.0f, 3.0f},
                                           ModeCase{ForceMode::VelocityChange, 10.0f, 1.0f}));

TEST_F(BodyTest, ForcesAccumulateUntilTheNextStep) {
  BodyHandle b = addBox(world, {0, 0, 0});
  world.addForce(b, {1, 0, 0}, ForceMode::VelocityChange);
  world.addForce(b, {0, 2, 0}, ForceMode::VelocityChange);
  world.addForce(b, {50, 0, 0}, ForceMode::Force);  // 1 kg: + 50 * 0.02 = 1
  // Different modes add up within one step: x gets 1 from the velocity change and 1 from the
  // force, y gets its 2.
  world.step();
  EXPECT_NEAR(world.velocity(b).x, 2.0f, 1e-5f);
  EXPECT_NEAR(world.velocity(b).y, 2.0f, 1e-5f);
}

TEST_F(BodyTest, LocalAxesFollowTheBodyRotation) {
  // Turned 90 degrees about z: local x points along world y.
  BodyHandle local = addBox(world, {0, 0, 0});
  BodyHandle global = addBox(world, {5, 0, 0});
  world.teleport(local, Pose{{0, 0, 0}, aboutAxis(90, {0, 0, 1})});
  world.teleport(global, Pose{{5, 0, 0}, aboutAxis(90, {0, 0, 1})});
  world.addTorque(local, {1, 0, 0}, ForceMode::VelocityChange, Space::Local);
  // Same twist and same rotation as the other body, but given in world space, so the result must
  // stay on world x instead of turning to y.
  world.addTorque(global, {1, 0, 0}, ForceMode::VelocityChange, Space::World);
  world.addForce(local, {2, 0, 0}, ForceMode::VelocityChange, Space::Local);
  world.step();
  glm::vec3 wl = world.angularVelocity(local), wg = world.angularVelocity(global);
  EXPECT_NEAR(wl.x, 0.0f, 1e-4f);
  EXPECT_NEAR(wl.y, 1.0f, 1e-4f);
  EXPECT_NEAR(wg.x, 1.0f, 1e-4f);
  EXPECT_NEAR(wg.y, 0.0f, 1e-4f);
  EXPECT_NEAR(world.velocity(local).y, 2.0f, 1e-4f);
  EXPECT_NEAR(world.velocity(local).x, 0.0f, 1e-4f);
}

TEST_F(BodyTest, LocksZeroTheLockedVelocityAndHoldTheAxis) {
  world.setGravity({0, -9.81f, 0});
  BodyHandle b = addBox(world, {0, 10, 0});
  world.setVelocity(b, {3, 4, 5});
  world.setAngularVelocity(b, {1, 2, 3});
  MotionLocks locks;
  locks.positionY = true;
  locks.rotationX = true;
  locks.rotationZ = true;
  world.setLocks(b, locks);
  // Read before any step: setLocks itself clears the locked parts, so (3, 4, 5) is already (3, 0,
  // 5) here.
  EXPECT_EQ(world.velocity(b), glm::vec3(3, 0, 5));
  EXPECT_EQ(world.angularVelocity(b), glm::vec3(0, 2, 0));
  world.addForce(b, {0, 100, 0}, ForceMode::VelocityChange);
  world.addTorque(b, {7, 0, 7}, ForceMode::VelocityChange);
  for (int i = 0; i < 50; ++i) world.step();
  EXPECT_NEAR(world.pose(b).position.y, 10.0f, 1e-4f);  // neither gravity nor the push moved it
  EXPECT_NEAR(world.velocity(b).y, 0.0f, 1e-6f);
  EXPECT_NEAR(world.angularVelocity(b).x, 0.0f, 1e-6f);
  EXPECT_NEAR(world.angularVelocity(b).z, 0.0f, 1e-6f);
  // The locks must leave the free axes alone. At 3 units per second, 50 steps cover about 3 units,
  // so 2 leaves some margin.
  EXPECT_GT(world.pose(b).position.x, 2.0f);
  world.setVelocity(b, {0, 9, 0});  // a written velocity loses its locked part too
  EXPECT_EQ(world.velocity(b).y, 0.0f);
}

TEST_F(BodyTest, DragFollowsItsFormula) {
  BodyDesc d;
  d.drag = 2.0f;
  d.angularDrag = 5.0f;
  d.velocity = {10, 0, 0};
  d.angularVelocity = {0, 4, 0};
  BodyHandle b = world.createBody(d);
  world.addCollider(b, ColliderDesc{});
  world.step();
  // Drag divides the velocity by 1 + drag * dt, which cannot flip its sign however large the drag.
  // Here 10 / 1.04 is about 9.615, and the spin becomes 4 / 1.1, about 3.636.
  EXPECT_NEAR(world.velocity(b).x, 10.0f / (1.0f + 2.0f * kDt), 1e-4f);
  EXPECT_NEAR(world.angularVelocity(b).y, 4.0f / (1.0f + 5.0f * kDt), 1e-3f);
}

TEST_F(BodyTest, DragAboveOneIsNotClamped) {
  // Bullet's own damping is clamped to 1; ours keeps a terminal speed of g / drag.
  world.setGravity({0, -9.81f, 0});
  BodyDesc d;
  d.drag = 4.0f;
  d.pose.position = {0, 1000, 0};
  BodyHandle b = world.createBody(d);
  world.addCollider(b, ColliderDesc{});
  // 500 steps are 10 seconds, ample for the speed to level out. The expected 2.4525 also fixes the
  // order: gravity is added first, then the sum is divided by 1.08. Dividing first would settle at
  // about 2.65, outside the tolerance.
  for (int i = 0; i < 500; ++i) world.step();
  EXPECT_NEAR(world.velocity(b).y, -9.81f / 4.0f, 0.01f);
}

TEST_F(BodyTest, GravityPerBody) {
  world.setGravity({0, -9.81f, 0});
  BodyHandle falling = addBox(world, {0, 10, 0});
  BodyHandle floating = addBox(world, {5, 10, 0});
  world.setUseGravity(floating, false);
  for (int i = 0; i < 10; ++i) world.step();
  // Ten steps of free fall drop the box by about 0.22, to roughly 9.78, so the 9.9 limit is clear
  // of rounding.
  EXPECT_LT(world.pose(falling).position.y, 9.9f);
  EXPECT_FLOAT_EQ(world.pose(floating).position.y, 10.0f);
  world.setUseGravity(floating, true);
  world.step();
  EXPECT_LT(world.velocity(floating).y, 0.0f);
}

TEST_F(BodyTest, KinematicBodyPushesDynamicOnes) {
  world.setGravity({0, -9.81f, 0});
  addFloor(world);
  BodyHandle pusher = addBox(world, {-3, 0.5f, 0}, glm::vec3(0.5f), BodyType::Kinematic);
  BodyHandle crate = addBox(world, {0, 0.5f, 0});
  for (int i = 0; i < 20; ++i) world.step();  // settle
  const float speed = 2.0f;
  for (int i = 1; i <= 150; ++i) {
    // The pose is written before every step, because the step turns the difference into velocity:
    // 0.04 units over 0.02 seconds is 2. Counting from 1 makes the first step move as well, and
    // computing from i avoids adding up rounding errors.
    world.setPose(pusher, Pose{{-3.0f + speed * kDt * i, 0.5f, 0}, {1, 0, 0, 0}});
    world.step();
  }
  EXPECT_NEAR(world.velocity(pusher).x, speed, 1e-3f);      // derived from the pose change
  EXPECT_NEAR(world.pose(pusher).position.y, 0.5f, 1e-6f);  // gravity does not move it
  // The pusher travelled 6 units from -3; the crate in front of it was pushed past x = 1.9.
  EXPECT_GT(world.pose(crate).position.x, 1.9f);
  // Two unit boxes that touch have centres 1 apart; 0.9 allows a little overlap but fails if the
  // pusher sinks into the crate.
  EXPECT_GT(world.pose(crate).position.x, world.pose(pusher).position.x + 0.9f);
  // A teleport derives no velocity.
  world.teleport(pusher, Pose{{-20, 0.5f, 0}, {1, 0, 0, 0}});
  world.step();
  EXPECT_NEAR(glm::length(world.velocity(pusher)), 0.0f, 1e-4f);
}

TEST_F(BodyTest, CenterOfMassOfCompoundAndPoseKept) {
  BodyDesc d;
  d.pose.position = {1, 2, 3};
  BodyHandle b = world.createBody(d);
  ColliderDesc c;
  c.shape = BoxShape{glm::vec3(0.5f)};
  world.addCollider(b, c);
  c.local.position = {2, 0, 0};
  world.addCollider(b, c);
  // centerOfMass is relative to the body. Two equal boxes at x = 0 and x = 2 average to x = 1,
  // while the pose stays at the body's own origin and does not shift to the centre of mass.
  EXPECT_NEAR(glm::length(world.centerOfMass(b) - glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(world.pose(b).position - glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(world.worldCenterOfMass(b) - glm::vec3(2, 2, 3)), 0.0f, 1e-5f);
  // A push through the centre of mass does not turn it; one at an end does.
  world.addForceAtPosition(b, {0, 10, 0}, world.worldCenterOfMass(b), ForceMode::Impulse);
  world.step();
  EXPECT_NEAR(glm::length(world.angularVelocity(b)), 0.0f, 1e-5f);
  world.setCenterOfMass(b, {0, 0, 0});
  EXPECT_NEAR(glm::length(world.worldCenterOfMass(b) - world.pose(b).position), 0.0f, 1e-5f);
  // The point is in world space and read anew, since the earlier impulse has moved the body. A
  // lever of (2, 0, 0) crossed with (0, 10, 0) gives (0, 0, 20), hence a positive spin about z.
  world.addForceAtPosition(b, {0, 10, 0}, world.pose(b).position + glm::vec3(2, 0, 0), ForceMode::Impulse);
  world.step();
  EXPECT_GT(world.angularVelocity(b).z, 0.1f);
}

TEST_F(BodyTest, DeadHandlesAreDropped) {
  BodyHandle b = addBox(world, {0, 0, 0});
  world.destroyBody(b);
  EXPECT_FALSE(world.alive(b));
  // Calls through a dead handle are ignored instead of throwing: writes do nothing, reads give
  // zero and addCollider returns a none handle.
  world.setVelocity(b, {1, 1, 1});
  world.addForce(b, {1, 0, 0});
  world.setPose(b, Pose{});
  EXPECT_EQ(world.velocity(b), glm::vec3(0.0f));
  EXPECT_TRUE(world.addCollider(b, ColliderDesc{}).isNone());
  BodyHandle reused = addBox(world, {0, 0, 0});
  // The slot has to be reused for the checks below to mean anything: with equal indices, the index
  // alone cannot tell the old handle from the new one.
  EXPECT_EQ(reused.index, b.index);
  EXPECT_FALSE(world.alive(b));
  world.setVelocity(b, {1, 1, 1});  // the old handle must not reach the new body
  EXPECT_EQ(world.velocity(reused), glm::vec3(0.0f));
  EXPECT_EQ(world.bodyCount(), 1u);
  // One collider, not two: destroying the first body took its collider along.
  EXPECT_EQ(world.colliderCount(), 1u);
}

TEST_F(BodyTest, BadDescriptionsNameTheField) {
  BodyDesc d;
  d.mass = 0.0f;
  EXPECT_THAT([&] { world.createBody(d); },
              ::testing::ThrowsMessage<PhysicsError>(::testing::HasSubstr("mass")));
  // Each fault is repaired before the next is set, so the message can only name the field under
  // test.
  d.mass = 1.0f;
  d.drag = -1.0f;
  EXPECT_THAT([&] { world.createBody(d); },
              ::testing::ThrowsMessage<PhysicsError>(::testing::HasSubstr("drag")));
  BodyHandle b = addBox(world, {0, 0, 0});
  ColliderDesc c;
  c.shape = BoxShape{{1, -1, 1}};
  EXPECT_THAT([&] { world.addCollider(b, c); },
              ::testing::ThrowsMessage<PhysicsError>(::testing::HasSubstr("halfExtents.y")));
  auto mesh = std::make_shared<TriangleMesh>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Three vertices allow indices 0 to 2. The 7 is the third entry, and the message names that
  // entry by its position, 2.
  mesh->indices = {0, 1, 7};
  c.shape = MeshShape{mesh};
  EXPECT_THAT([&] { world.addStaticCollider(Pose{}, c); },
              ::testing::ThrowsMessage<PhysicsError>(::testing::HasSubstr("mesh.indices[2]")));
  // The shape shares this mesh through the pointer, so the repair reaches c as well. What remains
  // to refuse is a triangle mesh on a dynamic body.
  mesh->indices = {0, 1, 2};
  EXPECT_THAT([&] { world.addCollider(b, c); },
              ::testing::ThrowsMessage<PhysicsError>(::testing::HasSubstr("dynamic body")));
  EXPECT_EQ(world.colliderCount(), 1u);  // failed additions leave nothing behind
}

// A small fast projectile against a thin wall: the sweep stops it there; without it, it tunnels through.
TEST_F(BodyTest, ContinuousDetectionStopsFastProjectiles) {
  ColliderDesc wall;
  // The wall is 0.1 thick, from x = 9.95 to 10.05. Unswept, the sphere of radius 0.1 goes from 8
  // to 16 in one step and never overlaps it.
  wall.shape = BoxShape{{0.05f, 5.0f, 5.0f}};
  world.addStaticCollider(Pose{{10, 0, 0}, {1, 0, 0, 0}}, wall);
  auto shoot = [&](bool continuous) {
    BodyDesc d;
    d.continuous = continuous;
    d.velocity = {400, 0, 0};  // 8 units per step
    d.mass = 0.05f;
    BodyHandle b = world.createBody(d);
    ColliderDesc s;
    s.shape = SphereShape{0.1f};
    world.addCollider(b, s);
    int contacts = 0;
    for (int i = 0; i < 5; ++i) {
      for (const ContactEvent& e : world.step().contacts) {
        // Only Begin events count, so a lasting contact is counted once. The projectile may be on
        // either side of the pair, so both are compared.
        if (e.kind == ContactEvent::Kind::Begin && (e.bodyA == b || e.bodyB == b)) ++contacts;
      }
    }
    float x = world.pose(b).position.x;
    // Removing the projectile leaves only the wall for the next shot, which could otherwise hit
    // the stopped one.
    world.destroyBody(b);
    return std::pair(x, contacts);
  };
  auto [sweptX, sweptContacts] = shoot(true);
  auto [plainX, plainContacts] = shoot(false);
  EXPECT_LT(sweptX, 10.0f);
  EXPECT_EQ(sweptContacts, 1);
  EXPECT_GT(plainX, 20.0f);
  EXPECT_EQ(plainContacts, 0);
}

TEST_F(BodyTest, PoseWritesAreSeenByQueriesAtOnce) {
  BodyHandle b = addBox(world, {0, 0, 0}, glm::vec3(0.5f), BodyType::Static);
  ColliderDesc c;
  ColliderHandle loose = world.addStaticCollider(Pose{{0, 0, 20}, {1, 0, 0, 0}}, c);
  // This step lets the world take in the old poses first. No step follows the writes below, so the
  // raycasts prove that the writes alone update the queries.
  world.step();
  world.setPose(b, Pose{{10, 0, 0}, {1, 0, 0, 0}});
  world.setStaticColliderPose(loose, Pose{{-10, 0, 0}, {1, 0, 0, 0}});
  auto hitMoved = world.raycast({10, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hitMoved);
  EXPECT_EQ(hitMoved->body, b);
  // The ray starts at y = 10 and the box top is at 0.5, so the distance is 9.5.
  EXPECT_NEAR(hitMoved->distance, 9.5f, 1e-3f);
  // The place the box left must be empty too, not just the new one filled.
  EXPECT_FALSE(world.raycast({0, 10, 0}, {0, -1, 0}));
  auto hitLoose = world.raycast({-10, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hitLoose);
  EXPECT_EQ(hitLoose->collider, loose);
}

}  // namespace
}  // namespace quelmo::physics
