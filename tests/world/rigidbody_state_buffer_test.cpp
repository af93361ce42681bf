#include "world/rigidbody_state_buffer.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace quelmo::world {
namespace {

RigidbodyState at(double t, Vec3 pos, Vec3 vel = Vec3(0), Vec3 spin = Vec3(0), Quat rot = Quat(1, 0, 0, 0)) {
  RigidbodyState s;
  s.timestamp = t;
  s.pos = pos;
  s.velocity = vel;
  s.rot = rot;
  s.angularVelocity = spin;
  return s;
}

void expectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(RigidbodyStateBuffer, NothingReceivedWritesNothing) {
  RigidbodyStateBuffer b;
  EXPECT_EQ(b.sample(0.05, 0.5).kind, RigidbodySample::Kind::None);
  EXPECT_EQ(b.sample(-1, 0.5).kind, RigidbodySample::Kind::None);
}

TEST(RigidbodyStateBuffer, OneStateIsBothEnds) {
  RigidbodyStateBuffer b;
  const Quat turned = angleAxis(30, Vec3(0, 1, 0));
  b.receive(at(5.0, Vec3(1, 2, 3), Vec3(9), Vec3(0), turned));
  const RigidbodySample s = b.sample(4.9, 0.5);  // older than the state: interpolation
  ASSERT_EQ(s.kind, RigidbodySample::Kind::Interpolated);
  expectNear(s.pos, Vec3(1, 2, 3));
  EXPECT_NEAR(glm::dot(s.rot, turned), 1.0f, 1e-5);
}

TEST(RigidbodyStateBuffer, InterpolatesBetweenTheStatesAroundTheTarget) {
  RigidbodyStateBuffer b;
  b.receive(at(1.0, Vec3(0)));
  b.receive(at(1.1, Vec3(10, 0, 0)));
  b.receive(at(1.2, Vec3(30, 0, 0)));
  const RigidbodySample s = b.sample(1.15, 0.5);
  ASSERT_EQ(s.kind, RigidbodySample::Kind::Interpolated);
  expectNear(s.pos, Vec3(20, 0, 0));
  // Older than every state: the oldest is taken as the older end, the fraction clamped to 0.
  expectNear(b.sample(0.5, 0.5).pos, Vec3(0));
}

TEST(RigidbodyStateBuffer, NearlyEqualStampsTakeTheOlderState) {
  RigidbodyStateBuffer b;
  b.receive(at(2.0, Vec3(1, 0, 0)));
  b.receive(at(2.00005, Vec3(5, 0, 0)));
  b.receive(at(3.0, Vec3(9, 0, 0)));
  // Target between the two close stamps: t = 0, the older one.
  const RigidbodySample s = b.sample(2.00002, 0.5);
  ASSERT_EQ(s.kind, RigidbodySample::Kind::Interpolated);
  expectNear(s.pos, Vec3(1, 0, 0));
}

TEST(RigidbodyStateBuffer, ExtrapolatesUpToTheLimitThenStops) {
  RigidbodyStateBuffer b;
  const float spin = 3.14159265f / 2;  // a quarter turn per second about y
  b.receive(at(10.0, Vec3(0), Vec3(2, 0, 0), Vec3(0, spin, 0)));
  const RigidbodySample s = b.sample(10.4, 0.5);
  ASSERT_EQ(s.kind, RigidbodySample::Kind::Extrapolated);
  expectNear(s.pos, Vec3(0.8f, 0, 0));
  expectNear(s.velocity, Vec3(2, 0, 0));
  expectNear(s.angularVelocity, Vec3(0, spin, 0));
  const Quat want = angleAxis(36, Vec3(0, 1, 0));  // 0.4 s of 90 degrees per second
  EXPECT_NEAR(std::abs(glm::dot(s.rot, want)), 1.0f, 1e-5);
  EXPECT_EQ(b.sample(10.5, 0.5).kind, RigidbodySample::Kind::None);
  EXPECT_EQ(b.sample(12.0, 0.5).kind, RigidbodySample::Kind::None);
}

TEST(RigidbodyStateBuffer, OutOfOrderStatesAreKeptInArrivalOrder) {
  RigidbodyStateBuffer b;
  b.receive(at(1.0, Vec3(1)));
  b.receive(at(1.2, Vec3(2)));
  b.receive(at(1.1, Vec3(3)));  // late: stored first all the same
  EXPECT_DOUBLE_EQ(b.at(0).timestamp, 1.1);
  EXPECT_DOUBLE_EQ(b.at(1).timestamp, 1.2);
  for (int i = 0; i < 30; ++i) b.receive(at(2.0 + i, Vec3(0)));
  EXPECT_EQ(b.count(), 20);
}

// Each disordered pair is reported once, by the state that makes it, however long it stays among the
// counted records.
TEST(RigidbodyStateBuffer, EachDisorderedPairIsReportedOnceWhenItArrives) {
  struct Case {
    const char* what;
    std::vector<double> stamps;
    std::vector<size_t> reported;  // indices of the states whose receive reports a disorder
  };
  const Case cases[] = {
      {"in order", {1.0, 1.1, 1.2, 1.3}, {}},
      {"equal stamps are in order", {1.0, 1.0, 1.0}, {}},
      {"one late state, then many in order", {1.0, 1.2, 1.1, 2.0, 3.0, 4.0, 5.0, 6.0}, {2}},
      {"two late states in a row", {1.0, 3.0, 2.0, 1.5, 4.0}, {2, 3}},
      {"a late state past the buffer's reach",
       {1.0, 1.2, 1.1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0.5},
       {2, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RigidbodyStateBuffer b;
    std::vector<size_t> reported;
    for (size_t i = 0; i < c.stamps.size(); ++i)
      if (!b.receive(at(c.stamps[i], Vec3(0)))) reported.push_back(i);
    EXPECT_EQ(reported, c.reported);
  }
}

}  // namespace
}  // namespace quelmo::world
