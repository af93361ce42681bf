/*
 * Runs the physics world step by step and checks which contact and trigger events it reports. A
 * fixture appends the events of each step to two growing lists, and its count helpers search those
 * lists by event kind and collider handle, so an expected count covers everything since the test
 * began. The tests place colliders at known distances, step the world, change something (a pose,
 * the enabled state, a body's existence) and count again. One stand-alone test builds a new world
 * for each of its cases.
 */
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelmo::physics {
namespace {

using testing::addBox;
using testing::addFloor;

// Keeps every event of every step, so tests can count what was reported over a whole run.
class EventTest : public ::testing::Test {
 protected:
  // May be called several times in one test. Nothing clears the lists between calls, so a count
  // after the second call includes what the first one gathered.
  void run(int steps) {
    for (int i = 0; i < steps; ++i) {
      const StepEvents& e = world.step();
      contacts.insert(contacts.end(), e.contacts.begin(), e.contacts.end());
      triggers.insert(triggers.end(), e.triggers.begin(), e.triggers.end());
    }
  }
  // Accepts the collider on either side of the pair, since which one is reported as A is not
  // assumed. Each match adds a bool, worth 0 or 1.
  int countContacts(ContactEvent::Kind kind, ColliderHandle c) const {
    int n = 0;
    for (const auto& e : contacts) n += e.kind == kind && (e.colliderA == c || e.colliderB == c);
    return n;
  }
  // Unlike contacts, the two roles are fixed here: the volume is matched against trigger and the
  // visitor against other, and swapping the arguments finds nothing.
  int countTriggers(TriggerEvent::Kind kind, ColliderHandle trigger, ColliderHandle other) const {
    int n = 0;
    for (const auto& e : triggers) n += e.kind == kind && e.trigger == trigger && e.other == other;
    return n;
  }
  // Returns the body and leaves its collider's handle in lastCollider. The next call overwrites
  // that, so a test that needs the handle later copies it first.
  BodyHandle addBall(glm::vec3 at, float radius, BodyType type = BodyType::Dynamic) {
    BodyDesc d;
    d.type = type;
    d.pose.position = at;
    BodyHandle b = world.createBody(d);
    ColliderDesc s;
    s.shape = SphereShape{radius};
    lastCollider = world.addCollider(b, s);
    return b;
  }
  // A static box volume without a body. The rotation {1, 0, 0, 0} is the identity, w first, and
  // the user id 77 is what a test looks for in the event.
  ColliderHandle addTrigger(glm::vec3 at, glm::vec3 half) {
    ColliderDesc t;
    t.shape = BoxShape{half};
    t.trigger = true;
    t.userId = 77;
    return world.addStaticCollider(Pose{at, {1, 0, 0, 0}}, t);
  }

  PhysicsWorld world;
  std::vector<ContactEvent> contacts;
  std::vector<TriggerEvent> triggers;
  ColliderHandle lastCollider;
};

TEST_F(EventTest, ImpactVelocityIsTakenBeforeTheSolver) {
  ColliderHandle floor = addFloor(world, 0.0f, 5);
  BodyDesc d;
  d.pose.position = {0, 0.6f, 0};
  d.velocity = {0, -7, 0};
  d.userId = 9;
  BodyHandle box = world.createBody(d);
  ColliderDesc c;
  c.userId = 10;
  ColliderHandle boxCollider = world.addCollider(box, c);
  // Points into contacts, which may move its elements when it grows. It is set again after each
  // push_back, so it refers to the newest element and stays valid.
  const ContactEvent* begin = nullptr;
  // Stepping stops with the step that reports the touch. The velocity check at the end of the test
  // relies on this, as it reads the box as that very step left it.
  for (int i = 0; i < 10 && !begin; ++i) {
    const StepEvents& e = world.step();
    for (const auto& ev : e.contacts) {
      if (ev.kind == ContactEvent::Kind::Begin) {
        contacts.push_back(ev);
        begin = &contacts.back();
      }
    }
  }
  ASSERT_NE(begin, nullptr);
  // The pair may come in either order. Flipping it when needed puts the box on side A, which the
  // id, velocity and normal checks below depend on.
  ContactEvent e = begin->colliderA == boxCollider ? *begin : begin->flipped();
  EXPECT_EQ(e.colliderA, boxCollider);
  EXPECT_EQ(e.colliderB, floor);
  EXPECT_EQ(e.bodyA, box);
  // The floor was added as a static collider with no body, so its side carries the none handle.
  EXPECT_TRUE(e.bodyB.isNone());
  EXPECT_EQ(e.colliderUserIdA, 10u);
  EXPECT_EQ(e.bodyUserIdA, 9u);
  EXPECT_EQ(e.colliderUserIdB, 5u);
  // The tolerance leaves room for the speed gravity adds before the box touches the floor.
  EXPECT_NEAR(glm::length(e.relativeVelocity), 7.0f, 0.3f);
  EXPECT_LT(e.relativeVelocity.y, 0.0f);  // the box moved down into the floor
  ASSERT_GE(e.pointCount, 1);
  for (int k = 0; k < e.pointCount; ++k) {
    EXPECT_NEAR(e.points[k].normal.y, 1.0f, 1e-3f);  // pushes the box (A) up, out of the floor
    EXPECT_NEAR(e.points[k].position.y, 0.0f, 0.2f);
  }
  // After the step the solver has stopped the box: that is not the velocity the event reports.
  EXPECT_LT(std::abs(world.velocity(box).y), 2.0f);
}

// A fast, swept body that only clips the corner of a kinematic one glances off; the solver has parted
// them again by the end of the step, and the touch is still reported.
TEST(GlancingContact, AFastBodyThatGlancesOffAnEdgeIsReported) {
  struct Case {
    float x;  // lateral offset of the projectile's path from the target's centre
    int begins;
  };
  // The half widths are 1.4 and 0.15, so the paths meet while x is below 1.55. At 1.5 they overlap
  // by 0.05, and at 1.7 they pass with 0.15 to spare.
  const Case cases[] = {{0.0f, 1}, {1.5f, 1}, {1.7f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    PhysicsWorld w;
    BodyDesc t;
    t.type = BodyType::Kinematic;
    t.pose.position = {0, 0, 60};
    ColliderDesc tc;
    tc.shape = BoxShape{{1.4f, 1.4f, 4.5f}};
    const ColliderHandle target = w.addCollider(w.createBody(t), tc);
    BodyDesc d;
    d.pose.position = {c.x, 0, 0};
    d.mass = 0.1f;
    d.useGravity = false;
    d.continuous = true;
    // The nose starts at z = 0.75 and the target's near face is at 55.5, so the 54.75 units
    // between them take about 0.68 s. With gravity off the path stays straight.
    d.velocity = {0, 0, 80};
    ColliderDesc s;
    s.shape = BoxShape{{0.15f, 0.15f, 0.75f}};
    w.addCollider(w.createBody(d), s);
    // Summed over the whole flight, so a touch reported twice fails the case just like a missed
    // one.
    int begins = 0;
    for (int i = 0; i < 60; ++i) {
      for (const auto& e : w.step().contacts)
        begins += e.kind == ContactEvent::Kind::Begin && (e.colliderA == target || e.colliderB == target);
    }
    EXPECT_EQ(begins, c.begins);
  }
}

TEST_F(EventTest, RestingContactBeginsOnceAndEndsOnce) {
  ColliderHandle floor = addFloor(world);
  BodyHandle box = addBox(world, {0, 0.52f, 0});
  run(150);  // lands and rests, also falls asleep
  EXPECT_EQ(countContacts(ContactEvent::Kind::Begin, floor), 1);
  // Falling asleep on the floor must not count as parting from it.
  EXPECT_EQ(countContacts(ContactEvent::Kind::End, floor), 0);
  world.teleport(box, Pose{{0, 5, 0}, {1, 0, 0, 0}});
  run(5);
  EXPECT_EQ(countContacts(ContactEvent::Kind::End, floor), 1);
  run(100);  // falls back
  EXPECT_EQ(countContacts(ContactEvent::Kind::Begin, floor), 2);
}

TEST_F(EventTest, EachColliderOfACompoundBodyHasItsOwnPair) {
  ColliderHandle floor = addFloor(world);
  BodyDesc d;
  d.pose.position = {0, 1.0f, 0};
  BodyHandle b = world.createBody(d);
  ColliderDesc c;
  c.shape = BoxShape{glm::vec3(0.4f)};
  c.local.position = {-1, 0, 0};
  c.userId = 1;
  ColliderHandle left = world.addCollider(b, c);
  c.local.position = {1, 0, 0};
  c.userId = 2;
  ColliderHandle right = world.addCollider(b, c);
  // The boxes' undersides start at y = 0.6 and drop onto the floor together. Pairs are kept per
  // collider, so the floor is in two of them although it meets one body.
  run(100);
  EXPECT_EQ(countContacts(ContactEvent::Kind::Begin, left), 1);
  EXPECT_EQ(countContacts(ContactEvent::Kind::Begin, right), 1);
  EXPECT_EQ(countContacts(ContactEvent::Kind::Begin, floor), 2);
}

TEST_F(EventTest, TriggerReportsEnterAndExitOncePerPair) {
  // The volume spans y = 4 to 6. The ball, radius 0.25, enters with its centre near 6.25 and
  // leaves near 3.75; there is no floor to stop it.
  ColliderHandle trigger = addTrigger({0, 5, 0}, {2, 1, 2});
  BodyHandle ball = addBall({0, 8, 0}, 0.25f);
  ColliderHandle ballCollider = lastCollider;
  run(100);  // falls through the volume and on
  EXPECT_EQ(countTriggers(TriggerEvent::Kind::Enter, trigger, ballCollider), 1);
  EXPECT_EQ(countTriggers(TriggerEvent::Kind::Exit, trigger, ballCollider), 1);
  EXPECT_TRUE(contacts.empty());  // a trigger pushes nothing
  EXPECT_LT(world.pose(ball).position.y, 0.0f);
  ASSERT_FALSE(triggers.empty());
  EXPECT_EQ(triggers[0].triggerUserId, 77u);
  EXPECT_EQ(triggers[0].otherBody, ball);
  EXPECT_TRUE(triggers[0].triggerBody.isNone());
}

TEST_F(EventTest, KinematicBodyEntersAStaticTrigger) {
  // Bullet's default filter groups would never pair these two.
  ColliderHandle trigger = addTrigger({0, 0, 0}, glm::vec3(1.0f));
  BodyHandle mover = addBall({-5, 0, 0}, 0.5f, BodyType::Kinematic);
  ColliderHandle moverCollider = lastCollider;
  // One small move per step, from x = -5 to 5. The surfaces meet within 1.5 of the centre: step 17
  // puts the ball at -1.6, still outside, step 18 at -1.4, inside, and step 33 at 1.6, out again.
  for (int i = 1; i <= 50; ++i) {
    world.setPose(mover, Pose{{-5.0f + 0.2f * i, 0, 0}, {1, 0, 0, 0}});
    run(1);
  }
  EXPECT_EQ(countTriggers(TriggerEvent::Kind::Enter, trigger, moverCollider), 1);
  EXPECT_EQ(countTriggers(TriggerEvent::Kind::Exit, trigger, moverCollider), 1);
}

TEST_F(EventTest, TriggerOnAMovingBodySeesStaticGeometry) {
  ColliderHandle floor = addFloor(world);
  BodyHandle carrier = addBall({0, 3, 0}, 0.25f, BodyType::Kinematic);
  ColliderDesc t;
  t.shape = SphereShape{1.0f};
  t.trigger = true;
  ColliderHandle sensor = world.addCollider(carrier, t);
  // Still the ball's solid collider, because the sensor was added directly and not through
  // addBall. It lies wholly inside the sensor, yet must not be reported.
  ColliderHandle own = lastCollider;
  run(2);
  EXPECT_TRUE(triggers.empty());  // neither the floor (out of reach) nor its own body
  // The sensor's lowest point goes from y = 2 to -0.5, below the floor's top face, while the solid
  // ball stays 0.25 above it.
  world.setPose(carrier, Pose{{0, 0.5f, 0}, {1, 0, 0, 0}});
  run(3);
  EXPECT_EQ(countTriggers(TriggerEvent::Kind::Enter, sensor, floor), 1);
  EXPECT_EQ(countTriggers(TriggerEvent::Kind::Enter, sensor, own), 0);
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(triggers[0].triggerBody, carrier);
}

TEST_F(EventTest, DestroyingEndsPairsWithoutEvents) {
  ColliderHandle floor = addFloor(world);
  ColliderHandle trigger = addTrigger({5, 1, 0}, glm::vec3(1.0f));
  BodyHandle resting = addBox(world, {0, 0.5f, 0});
  BodyHandle inside = addBall({5, 1, 0}, 0.25f);
  // Without gravity the ball stays at the centre of the volume, so its pair is still open when the
  // body is destroyed.
  world.setUseGravity(inside, false);
  run(20);
  ASSERT_EQ(countContacts(ContactEvent::Kind::Begin, floor), 1);
  ASSERT_EQ(countTriggers(TriggerEvent::Kind::Enter, trigger, lastCollider), 1);
  world.destroyBody(resting);
  world.destroyBody(inside);
  // Taken after both bodies are destroyed, so a late End or Exit in the next steps would show up
  // as a larger sum.
  std::size_t before = contacts.size() + triggers.size();
  run(20);
  EXPECT_EQ(contacts.size() + triggers.size(), before);
  // New bodies in the freed slots start fresh pairs.
  addBox(world, {0, 0.5f, 0});
  run(20);
  EXPECT_EQ(countContacts(ContactEvent::Kind::Begin, floor), 2);
}

TEST_F(EventTest, DisablingABodyEndsItsPairsSilentlyAndEnablingBeginsThemAgain) {
  ColliderHandle floor = addFloor(world);
  BodyHandle box = addBox(world, {0, 0.5f, 0});
  run(10);
  world.setEnabled(box, false);
  run(10);
  EXPECT_EQ(countContacts(ContactEvent::Kind::End, floor), 0);
  EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}, 4.0f));
  world.setEnabled(box, true);
  run(10);
  // The box has not been moved, so a second Begin shows that disabling made the world forget the
  // pair.
  EXPECT_EQ(countContacts(ContactEvent::Kind::Begin, floor), 2);
}

}  // namespace
}  // namespace quelmo::physics
