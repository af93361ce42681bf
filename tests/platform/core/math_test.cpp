/*
 * Checks rotation and interpolation helpers against values worked out by hand. Angles are in
 * degrees, and a rotation is mostly judged by where it sends a basis vector or by the angle
 * between two rotations, because q and -q are different numbers for the same turn. The tests share
 * only expectVec, which compares vectors component by component within a tolerance.
 */
#include <gtest/gtest.h>

#include "platform/core/math.h"

namespace quelmo {
namespace {

void expectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

struct EulerCase {
  Vec3 euler;
  Vec3 forward;   // where local +z ends up
  Vec3 readBack;  // angles as read back, in 0..360
};

TEST(MathTest, EulerAnglesRotateZThenXThenYAndReadBackIn0To360) {
  // In the row {10, 20, 30} forward is (sin 20 * cos 10, -sin 10, cos 20 * cos 10) = (0.3368,
  // -0.1736, 0.9254). The roll of 30 turns around z, so it does not show there and only the
  // read-back covers it.
  const EulerCase cases[] = {
      {{0, 90, 0}, {1, 0, 0}, {0, 90, 0}},
      {{0, -90, 0}, {-1, 0, 0}, {0, 270, 0}},
      {{90, 0, 0}, {0, -1, 0}, {90, 0, 0}},
      {{-30, 0, 0}, {0, 0.5f, 0.866f}, {330, 0, 0}},
      {{0, 0, 45}, {0, 0, 1}, {0, 0, 45}},
      {{10, 20, 30}, {0.3368f, -0.1736f, 0.9254f}, {10, 20, 30}},
      {{0, 400, 0}, {0.6428f, 0, 0.766f}, {0, 40, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    Quat q = eulerToQuat(c.euler);
    expectVec(q * kVecForward, c.forward);
    expectVec(quatToEuler(q), c.readBack, 2e-2f);
  }
  // z is applied first: rolling then pitching differs from pitching then rolling.
  Vec3 up = eulerToQuat({90, 0, 90}) * kVecUp;
  // Roll by 90 takes up to (-1, 0, 0), which the pitch around x leaves in place; pitching first
  // would end at (0, 0, 1).
  expectVec(up, angleAxis(90, kVecRight) * (angleAxis(90, kVecForward) * kVecUp));
}

TEST(MathTest, LookRotationPointsForwardWithTheUpHint) {
  Quat q = lookRotation({1, 0, 0});
  expectVec(q * kVecForward, {1, 0, 0});
  expectVec(q * kVecUp, {0, 1, 0});
  EXPECT_EQ(lookRotation({0, 0, 0}), kQuatIdentity);
  SCOPED_TRACE("an up hint along forward is replaced");
  expectVec(lookRotation({0, 1, 0}) * kVecForward, {0, 1, 0});
}

TEST(MathTest, RotateTowardsStepsByAtMostTheGivenAngle) {
  Quat from = kQuatIdentity;
  Quat to = eulerToQuat({0, 90, 0});
  EXPECT_NEAR(angleBetween(from, rotateTowards(from, to, 30)), 30, 1e-2);
  EXPECT_NEAR(angleBetween(rotateTowards(from, to, 120), to), 0, 1e-3) << "no overshoot";
  EXPECT_EQ(rotateTowards(to, to, 5), to);
  Quat negated(-to.w, -to.x, -to.y, -to.z);
  EXPECT_NEAR(angleBetween(rotateTowards(from, negated, 30), from), 30, 1e-2) << "the short way for -q";
}

TEST(MathTest, SlerpLerpAndAngles) {
  Quat a = kQuatIdentity, b = eulerToQuat({0, 90, 0});
  EXPECT_NEAR(angleBetween(a, slerp(a, b, 0.5f)), 45, 1e-2);
  EXPECT_NEAR(angleBetween(a, slerp(a, b, 2)), 90, 1e-2) << "clamped";
  EXPECT_NEAR(angleBetween(a, slerpUnclamped(a, b, 1.5f)), 135, 1e-1);
  EXPECT_NEAR(angleBetween(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90, 1e-4);
  // A zero vector has no direction, so the angle is defined as exactly 0 instead of a NaN from
  // dividing by its length.
  EXPECT_EQ(angleBetween(Vec3(0), Vec3(1, 0, 0)), 0);
  EXPECT_NEAR(deltaAngle(350, 10), 20, 1e-4);
  EXPECT_NEAR(wrapAngle360(-90), 270, 1e-4);
  expectVec(lerp(Vec3(0), Vec3(10), 0.25f), Vec3(2.5f));
}

}  // namespace
}  // namespace quelmo
