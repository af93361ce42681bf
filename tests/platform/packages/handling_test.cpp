// The global handling presets, measured on one rear-driven car: each preset gives figures a driver can
// tell apart (the table is printed), and the custom preset comes from content.

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/platform/packages/vehicle_figures.h"
#include "tests/platform/packages/vehicle_fixture.h"

namespace quelmo::testing {
namespace {

struct PresetFigures {
  double zeroTo100 = 0, topSpeed = 0;
  double turningCircle = 0;  // m, diameter at full lock and walking pace
  double lateralGrip = 0;    // g, the most a steady corner at 70 km/h gives
  double slideHeld = 0;      // s with the tail out more than 15 degrees after a handbrake flick
};

class HandlingTest : public VehicleFixture {
 protected:
  packages::CarController& start(int preset) {
    load("[" + kFlatGround + "," + placed("Car", "CarMuscle", Vec3(0, 0.3f, -5000)) + "]", preset);
    auto& c = car();
    c.canControl = true;
    seconds(1);
    return c;
  }
  // Holds `kmh` with the throttle (and the brake when far over) while steering `steer`.
  void cruise(float kmh, float steer, double s, bool handbrake = false) const {
    auto& c = car();
    for (int i = 0; i < static_cast<int>(s / 0.02); ++i) {
      float err = kmh - c.speedKmh();
      pedals(std::clamp(err * 0.15f, 0.0f, 1.0f), err < -8 ? 0.3f : 0.0f, steer, handbrake);
      engine->step();
    }
  }
  float yawRate() const { return dot(body("Car").angularVelocity(), kVecUp); }
  float motionHeading() const {
    Vec3 v = body("Car").velocity();
    return std::atan2(v.x, v.z);
  }
  float slipDegrees() const {
    const Transform& t = obj("Car").transform();
    Vec3 v = body("Car").velocity();
    float fwd = dot(v, t.forward());
    if (std::abs(fwd) < 2) return 0;
    return std::abs(std::atan2(dot(v, t.right()), std::abs(fwd))) * 57.3f;
  }

  PresetFigures measure(int preset) {
    PresetFigures f;
    auto& c = start(preset);
    auto line = measureStraightLine(*engine, c);
    f.zeroTo100 = line.zeroTo100;
    f.topSpeed = line.topSpeed;

    start(preset);
    cruise(12, 1, 5);
    f.turningCircle = 2.0 * std::abs(car().speed() / yawRate());

    start(preset);
    cruise(70, 0, 12);
    float heading = motionHeading();
    for (int i = 0; i < 300; ++i) {  // the wheel turned in slowly, the speed held
      cruise(70, i / 300.0f, 0.02);
      float now = motionHeading();
      float turn = std::remainder(now - heading, 6.2831853f) / 0.02f;
      heading = now;
      // Lateral acceleration of the motion while the car still points where it goes.
      if (slipDegrees() < 12)
        f.lateralGrip = std::max(f.lateralGrip, std::abs(magnitude(body("Car").velocity()) * turn) / 9.81);
    }

    start(preset);
    cruise(60, 0, 9);
    cruise(60, 1, 0.35, true);
    for (int i = 0; i < 300; ++i) {  // steering held into the turn, part throttle
      pedals(0.6f, 0, 0.3f);
      engine->step();
      float slip = slipDegrees();
      if (slip > 60 || car().speed() < 2) break;  // spun round, or stopped: no longer a slide
      if (slip > 15) f.slideHeld += 0.02;
    }
    return f;
  }
};

TEST_F(HandlingTest, EveryPresetDrivesDifferently) {
  PresetFigures p[6];
  std::printf("preset        0-100 s  top km/h  circle m  grip g  slide s\n");
  for (int i = 0; i < 6; ++i) {
    p[i] = measure(i);
    std::printf("%-12s  %7.1f  %8.0f  %8.1f  %6.2f  %7.2f\n", packages::presetName(i), p[i].zeroTo100,
                p[i].topSpeed, p[i].turningCircle, p[i].lateralGrip, p[i].slideHeld);
    expectNoErrors(*engine);
  }
  const auto& sim = p[0];
  // Simulator: the car as built (a muscle car holds a little under 1 g and turns in about 12 m).
  EXPECT_GT(sim.lateralGrip, 0.8);
  EXPECT_LT(sim.lateralGrip, 1.15);
  EXPECT_GT(sim.turningCircle, 9);
  EXPECT_LT(sim.turningCircle, 15);
  // Racing: more grip, quicker to 100.
  EXPECT_GT(p[1].lateralGrip, sim.lateralGrip * 1.1);
  EXPECT_LT(p[1].zeroTo100, sim.zeroTo100);
  // Semi-arcade: the assists catch the slide that the simulator lets run.
  EXPECT_LT(p[2].slideHeld, sim.slideHeld);
  // Drift: the tail stays out far longer, on tighter lock.
  EXPECT_GT(p[3].slideHeld, sim.slideHeld + 1.0);
  EXPECT_GT(p[3].slideHeld, 2.5);
  EXPECT_LT(p[3].turningCircle, sim.turningCircle);
  // Fun: huge grip and boost.
  EXPECT_GT(p[4].lateralGrip, sim.lateralGrip * 1.5);
  EXPECT_LT(p[4].zeroTo100, sim.zeroTo100 * 0.8);
  // Custom: content's figures (a little more grip, more power, tighter steering).
  EXPECT_GT(p[5].lateralGrip, sim.lateralGrip * 1.05);
  EXPECT_GT(p[5].topSpeed, sim.topSpeed + 10);
  EXPECT_LT(p[5].turningCircle, sim.turningCircle);
}

TEST_F(HandlingTest, TheGlobalPresetIsReadWhenACarIsCreated) {
  auto& c = start(3);
  EXPECT_EQ(c.handling().name, "drift");
  packages::setGlobalHandlingPreset(*engine, 4);
  EXPECT_EQ(c.handling().name, "drift") << "a car keeps the preset it was made with";
  SceneObject& second = engine->instantiate("VantroVehicles/CarKart", Vec3(10, 0.3f, -5000));
  EXPECT_EQ(second.getComponent<packages::CarController>()->handling().name, "fun");
  EXPECT_FALSE(packages::setGlobalHandlingPreset(*engine, 6));
  EXPECT_FALSE(packages::setGlobalHandlingPreset(*engine, -1));
  EXPECT_EQ(packages::globalHandlingPreset(*engine), 4);
}

TEST_F(HandlingTest, ABrokenCustomPresetIsNamedAndTheSimulatorStandsIn) {
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {R"({"custom": {"frontGrip": "sticky"}})", "handling.json: custom.frontGrip: must be a number"},
      {R"({"custom": {"gripp": 2}})", "handling.json: custom.gripp: unknown field"},
      {R"({"custom": {"powerScale": 99}})", "handling.json: custom.powerScale: 99.000000 is outside"},
      {R"({"other": {}})", "handling.json: has no \"custom\" preset"},
      {"{nope", "handling.json: not a JSON object"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::vector<std::string> problems;
    writeFile(dir / "handling.json", k.text);
    packages::HandlingPreset p = packages::loadPreset(5, dir, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(k.problem, 0), 0u) << problems[0];
    EXPECT_EQ(p.powerScale, 1.0f);
    EXPECT_EQ(p.frontGrip, 1.0f);
  }
}

}  // namespace
}  // namespace quelmo::testing
