// The flight model's rules as functions of state and inputs.

#include <gtest/gtest.h>

#include <cmath>

#include "helicopter/flight_model.h"

namespace TarnHeliproject::flight {
namespace {

using quelmo::angleBetween;
using quelmo::eulerToQuat;
using quelmo::kVecUp;
using quelmo::quatToEuler;

constexpr float kFrame = 1.0f / 60.0f;

TEST(FlightModelTest, HoverSpeedCarriesTheWeight) {
  struct Case {
    float mass, gravity, maxForce, expected;
  };
  // Mass x gravity / force: 2000 x 9.81 / 20000 = 0.981. Gravity counts by its size, so the last
  // case with a positive sign gives the same. The result is not clamped: a mass of 2500 needs
  // 1.226, more than full rotor speed.
  for (Case c : {Case{2000, -9.81f, 20000, 0.981f}, Case{1000, -9.81f, 20000, 0.4905f},
                 Case{2500, -9.81f, 20000, 1.22625f}, Case{2000, 9.81f, 20000, 0.981f}}) {
    SCOPED_TRACE(c.mass);
    EXPECT_NEAR(hoverSpeed(c.mass, c.gravity, c.maxForce), c.expected, 1e-5f);
  }
}

TEST(FlightModelTest, WithoutCollectiveTheRotorClosesTheGapToHoverBy15DtSquaredPerFrame) {
  const float hover = 0.981f;
  struct Case {
    float r, dt, expected;
  };
  // The gap is multiplied by 15 x dt x dt, which is 1/240 at 60 frames per second. From 0 that
  // gives 0.981 / 240 = 0.0041. The third case starts above hover and sinks towards it. At dt =
  // 0.5 the factor would be 3.75 without its limit.
  for (Case c : {Case{0.0f, kFrame, 0.981f * 15 * kFrame * kFrame},
                 Case{0.5f, kFrame, 0.5f + 0.481f * 15 * kFrame * kFrame},
                 Case{1.0f, kFrame, 1.0f - 0.019f * 15 * kFrame * kFrame},
                 // A long frame cannot overshoot: the factor is clamped to 1.
                 Case{0.2f, 0.5f, 0.981f}}) {
    SCOPED_TRACE(c.r);
    EXPECT_NEAR(nextRotorSpeed(c.r, 0, hover, c.dt), c.expected, 1e-6f);
  }
  // About 0.42 % of the remaining gap per frame at 60 frames per second.
  float r = 0;
  r = nextRotorSpeed(r, 0, hover, kFrame);
  EXPECT_NEAR(r / hover, 0.0041667f, 1e-6f);
}

TEST(FlightModelTest, CollectiveStepsAreFixedPerFrameWhateverTheFrameTime) {
  struct Case {
    float collective, dt, delta;
  };
  // The step is 0.001 x collective: 0.25 gives 0.00025, at dt 0.1 as well as at 1/60. The pull
  // towards hover is absent as well, although 0.5 is far below 0.981.
  for (Case c : {Case{0.25f, kFrame, 0.00025f}, Case{-0.25f, kFrame, -0.00025f}, Case{0.25f, 0.1f, 0.00025f},
                 Case{-1.0f, kFrame, -0.001f}, Case{0.125f, kFrame, 0.000125f}}) {
    SCOPED_TRACE(c.collective);
    EXPECT_NEAR(nextRotorSpeed(0.5f, c.collective, 0.981f, c.dt) - 0.5f, c.delta, 1e-7f);
  }
  // The step itself does not clamp; the frame clamps afterwards.
  EXPECT_GT(nextRotorSpeed(1.0f, 0.25f, 0.981f, kFrame), 1.0f);
  EXPECT_LT(nextRotorSpeed(0.0f, -1.0f, 0.981f, kFrame), 0.0f);
}

TEST(FlightModelTest, TailCommandCancelsTheMainRotorTorqueAtNoYaw) {
  RotorSettings s;
  for (float r : {0.0f, 0.5f, 0.981f, 1.0f}) {
    for (float yaw : {-1.0f, 0.0f, 0.6f}) {
      // The command balances the main rotor and then takes off the yaw. With 20000 and 15000 as
      // the two forces, r = 0.5 and yaw = 0.6 give 10000 / 15000 - 0.6 = 0.067.
      const float tail = tailCommand(s.maxRotorForce, r, s.maxTailRotorForce, yaw);
      const RotorLoads loads = rotorLoads(s, r, tail, 0, 0);
      SCOPED_TRACE(r);
      // What remains depends on the yaw input alone, so changing the rotor speed does not turn the
      // helicopter.
      EXPECT_NEAR(loads.torque.y, s.maxTailRotorForce * yaw, 1e-2f) << "net yaw torque";
    }
  }
}

TEST(FlightModelTest, RotorLoadsPerRotor) {
  RotorSettings s;
  // Half speed gives 10000 of lift. The pitch torque is 5000, the roll torque -25000, and the yaw
  // torque 10000 - 3000 = 7000.
  RotorLoads l = rotorLoads(s, 0.5f, 0.2f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(l.force.y, 10000.0f);
  EXPECT_FLOAT_EQ(l.torque.x, 0.5f * 10000.0f) << "pitch: nose down";
  EXPECT_FLOAT_EQ(l.torque.y, 10000.0f - 15000.0f * 0.2f);
  EXPECT_FLOAT_EQ(l.torque.z, -0.5f * 5.0f * 10000.0f) << "positive roll lowers the right side";

  // Pitch and roll act through the main rotor, so without it they vanish along with the lift, even
  // at full input.
  s.mainRotorActive = false;
  l = rotorLoads(s, 0.5f, 0.2f, 1.0f, 1.0f);
  EXPECT_EQ(l.force, Vec3(0.0f));
  EXPECT_EQ(l.torque, Vec3(0.0f, -3000.0f, 0.0f)) << "only the tail rotor";
  s.tailRotorActive = false;
  l = rotorLoads(s, 0.5f, 0.2f, 1.0f, 1.0f);
  EXPECT_EQ(l.torque, Vec3(0.0f));
}

TEST(FlightModelTest, LevellingOnlyBelow80DegreesAndFasterAtHigherRotorSpeed) {
  struct Case {
    float tiltDegrees;
    bool levelled;
  };
  // The limit is exclusive: 79.9 is still levelled and 80 is not.
  for (Case c : {Case{0, true}, Case{30, true}, Case{79.9f, true}, Case{80.0f, false}, Case{95, false},
                 Case{180, false}}) {
    SCOPED_TRACE(c.tiltDegrees);
    // Banked about z, with a heading of 40 degrees that the levelling keeps.
    Quat q = eulerToQuat(Vec3(0, 40, c.tiltDegrees));
    auto out = levelledRotation(q, 0.02f, 1.0f);
    ASSERT_EQ(out.has_value(), c.levelled);
    // An empty result means that no levelling applies, so there is nothing further to measure.
    if (!out) continue;
    const float before = angleBetween(kVecUp, q * kVecUp);
    const float after = angleBetween(kVecUp, *out * kVecUp);
    // A share of 0.04 is removed per call, so 30 degrees become 28.8.
    EXPECT_NEAR(after, before * (1 - 0.04f), 0.05f) << "slerp by 0.02 x 1 x 2";
    if (c.tiltDegrees > 0) {
      EXPECT_NEAR(quatToEuler(*out).y, 40, 0.5f);
    }
  }
  const Quat q = eulerToQuat(Vec3(30, 0, 0));
  // At a quarter of the speed the share is 0.01, so 30 degrees become 29.7, against 28.8 at full
  // speed.
  const float slow = angleBetween(kVecUp, *levelledRotation(q, 0.02f, 0.25f) * kVecUp);
  const float fast = angleBetween(kVecUp, *levelledRotation(q, 0.02f, 1.0f) * kVecUp);
  EXPECT_LT(fast, slow);
  EXPECT_NEAR(angleBetween(kVecUp, *levelledRotation(q, 0.02f, 0.0f) * kVecUp), 30, 1e-3f)
      << "no rotor, no levelling";
}

TEST(FlightModelTest, UprightCheckAndRecovery) {
  // Leaning far over still counts as upright as long as the up vector has a little positive y.
  EXPECT_TRUE(uprightOrMoving(Vec3(0, 0.1f, 0.99f), 0, 1));
  EXPECT_FALSE(uprightOrMoving(Vec3(0, -1, 0), 1.0f, 1)) << "exactly at the threshold counts as still";
  EXPECT_TRUE(uprightOrMoving(Vec3(0, -1, 0), 1.01f, 1));
  EXPECT_FALSE(uprightOrMoving(Vec3(1, 0, 0), 0, 1)) << "on its side: up has no positive y";

  // Upside down, nose 20 degrees up, heading 70: the bank goes, heading and pitch stay.
  const Quat upsideDown = eulerToQuat(Vec3(-20, 70, 180));
  const Quat upright = uprightRotation(upsideDown);
  EXPECT_GT((upright * kVecUp).y, 0.9f);
  // The nose direction is unchanged, so the recovery is a pure turn about the forward axis.
  EXPECT_NEAR(angleBetween(upright * quelmo::kVecForward, upsideDown * quelmo::kVecForward), 0, 1e-3f);
  EXPECT_NEAR(quatToEuler(upright).z, 0, 1e-3f);
}

TEST(FlightModelTest, Ceilings) {
  struct Case {
    float y;
    bool is2D;
    std::optional<float> expected;
  };
  // Above 200 the height goes back to 180, which is 20 below the ceiling; in 2D it goes back to
  // the ceiling of 50 itself. Exactly at the ceiling nothing happens, hence the empty results for
  // 200 and 50.
  for (Case c : {Case{199, false, std::nullopt}, Case{200, false, std::nullopt}, Case{200.5f, false, 180.0f},
                 Case{1000, false, 180.0f}, Case{50, true, std::nullopt}, Case{55, true, 50.0f},
                 Case{150, true, 50.0f}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(ceilingHeight(c.y, c.is2D, 50, 200), c.expected);
  }
}

TEST(FlightModelTest, LandingAlarmBand) {
  struct Case {
    float altitude;
    bool sounds;
  };
  // The band includes its lower edge, 0.3, and excludes its upper one, 2, so the alarm is silent
  // both on the ground and at the set altitude.
  for (Case c :
       {Case{0, false}, Case{0.29f, false}, Case{0.3f, true}, Case{1.99f, true}, Case{2.0f, false}}) {
    SCOPED_TRACE(c.altitude);
    EXPECT_EQ(inLandingAlarmBand(c.altitude, 2), c.sounds);
  }
}

TEST(FlightModelTest, RemoteCopyReaches63PercentAfterAbout0Point2Seconds) {
  for (float fps : {30.0f, 60.0f, 120.0f}) {
    SCOPED_TRACE(fps);
    Pose p;
    const Pose target{Vec3(10, 0, 0), eulerToQuat(Vec3(0, 90, 0))};
    // Rounds 0.2 s to whole frames: 6, 12 and 24. Each closes 5 x dt of the gap, so 30 frames per
    // second reach 1 - (5/6)^6 = 0.665 and 120 reach 0.640. The tolerance covers that spread.
    for (int i = 0; i < static_cast<int>(0.2f * fps + 0.5f); ++i) p = followStream(p, target, 1 / fps);
    EXPECT_NEAR(p.position.x / 10, 0.63f, 0.04f);
    EXPECT_NEAR(quatToEuler(p.rotation).y / 90, 0.63f, 0.05f);
  }
  // The shorter way round: q and -q are the same rotation.
  Pose p;
  // Negated on purpose: a plain blend towards -q would take the long way round.
  Pose target{Vec3(0), -eulerToQuat(Vec3(0, 10, 0))};
  p = followStream(p, target, 0.1f);
  // 5 x 0.1 = 0.5, so half of the 10 degrees is covered.
  EXPECT_NEAR(quatToEuler(p.rotation).y, 5, 0.1f);
}

TEST(FlightModelTest, HoldLocks) {
  quelmo::physics::MotionLocks none, on3D, on2D, off2D;
  on3D.positionY = true;
  // In 2D the depth and the heading are locked in both states. Releasing the hold frees the height
  // alone.
  on2D.positionY = on2D.positionZ = on2D.rotationY = true;
  off2D.positionZ = off2D.rotationY = true;
  EXPECT_EQ(holdLocks(false), on3D);
  EXPECT_EQ(holdLocks(true), on2D);
  EXPECT_EQ(releasedLocks(false), none);
  EXPECT_EQ(releasedLocks(true), off2D);
}

TEST(FlightModelTest, FuelAlertText) {
  EXPECT_EQ(fuelAlertText(9.5f), "!!! !!! !!! FUEL Alert : 9.5");
  EXPECT_EQ(fuelAlertText(-0.001f), "!!! !!! !!! FUEL Alert : -0.001");
  // 0.1 has no exact float value, so the text has to be the shortest one that stands for it,
  // without trailing digits.
  EXPECT_EQ(floatText(0.1f), "0.1");
}

TEST(FlightModelTest, TouchPitchAndYawFreezeAtOrBelow5UnitsButRollAndCollectiveRespond) {
  // Touch mode, not 2D, and a collective divisor of 4.
  const ControlSettings touch{false, false, 4};
  AxisReadings a;
  a.touchVertical = 0.6f;
  a.touchHorizontal = -0.4f;
  struct Case {
    float altitude;
    float v, h;
  };
  for (Case c : {Case{3, 0.1f, 0.2f}, Case{5, 0.1f, 0.2f}, Case{5.01f, 0.6f, -0.4f}, Case{40, 0.6f, -0.4f}}) {
    SCOPED_TRACE(c.altitude);
    // Starts with pitch 0.1 and yaw 0.2, which differ from the stick's 0.6 and -0.4. Up to
    // altitude 5 the old values are kept and not set to zero.
    Controls ctl{0.1f, 0, 0, 0.2f};
    readPitchAndRoll(ctl, touch, a, c.altitude, -1);
    readCollectiveAndYaw(ctl, touch, a, c.altitude, 1, false);
    EXPECT_FLOAT_EQ(ctl.v, c.v);
    EXPECT_FLOAT_EQ(ctl.h, c.h);
    EXPECT_FLOAT_EQ(ctl.h_2, -1);
    // The touch collective of 1 is divided by 4, the same scaling as on the keyboard.
    EXPECT_FLOAT_EQ(ctl.v_2, 0.25f);
  }
}

TEST(FlightModelTest, KeyboardControlsAnd2DMode) {
  AxisReadings a;
  a.vertical = 0.3f;
  a.horizontal = -0.7f;
  a.vertical2 = 1;
  a.horizontal2 = 0.9f;
  Controls c;
  readPitchAndRoll(c, {true, false, 4}, a, 0, 0);
  readCollectiveAndYaw(c, {true, false, 4}, a, 0, 0, false);
  EXPECT_FLOAT_EQ(c.v, 0.3f);
  EXPECT_FLOAT_EQ(c.h_2, 0.9f);
  // The axis reads 1 and is divided by the setting of 4.
  EXPECT_FLOAT_EQ(c.v_2, 0.25f);
  EXPECT_FLOAT_EQ(c.h, -0.7f);

  // Engine off: collective ignored, yaw still follows the axis.
  readCollectiveAndYaw(c, {true, false, 4}, a, 0, 0, true);
  // The axis still reads 1, but with the engine off the collective is forced to -1, which drives
  // the rotor speed down.
  EXPECT_FLOAT_EQ(c.v_2, -1);
  EXPECT_FLOAT_EQ(c.h, -0.7f);
  Controls t;
  readCollectiveAndYaw(t, {false, false, 4}, a, 0, 1, true);
  EXPECT_FLOAT_EQ(t.v_2, -1) << "touch mode too";

  // 2D: roll and yaw are never written.
  Controls d{0, 0.5f, 0, 0.25f};
  readPitchAndRoll(d, {true, true, 4}, a, 0, 1);
  readCollectiveAndYaw(d, {true, true, 4}, a, 0, 0, false);
  EXPECT_FLOAT_EQ(d.h_2, 0.5f);
  EXPECT_FLOAT_EQ(d.h, 0.25f);
  // Pitch is still read in 2D, because moving forwards and back stays possible there.
  EXPECT_FLOAT_EQ(d.v, 0.3f);
}

}  // namespace
}  // namespace TarnHeliproject::flight
