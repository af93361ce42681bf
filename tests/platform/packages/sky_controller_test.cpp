// The sky's clock and calendar, and what it paints: sun, ambient colour and the sky camera's background.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"
#include "platform/packages/packages.h"
#include "platform/packages/sky_controller.h"
#include "platform/render/render_types_registration.h"

namespace quelmo::packages {
namespace {

// Moves a sky's clock by hours, sets its time and date directly, and checks what it paints at
// noon, at night and in the morning. The calendar tests use a bare SkyController with no engine;
// the painting test attaches one to a light, ambient settings and a camera, then calls
// applyLights() after each change of time. Both routes have to keep the time below 24 and the day
// valid for its month and leap year.
TEST(SkyController, TheCalendarTurnsOverAtMidnight) {
  struct Case {
    float time;
    int32_t day, month, year;
    double hours;
    float wantTime;
    int32_t wantDay, wantMonth, wantYear;
  };
  // Each whole 24 hours in the sum moves the date by one day: 22 + 3 = 25 becomes 1 o'clock on the
  // next day. A sum of exactly 24 is already midnight of the new day, as the new year row shows.
  const Case cases[] = {
      {23.5f, 10, 6, 2024, 1.0, 0.5f, 11, 6, 2024},   // an ordinary midnight
      {23.0f, 30, 6, 2024, 2.0, 1.0f, 1, 7, 2024},    // end of a 30-day month
      {22.0f, 28, 2, 2024, 3.0, 1.0f, 29, 2, 2024},   // leap year: February has 29 days
      {22.0f, 28, 2, 2023, 3.0, 1.0f, 1, 3, 2023},    // not a leap year
      {12.0f, 31, 12, 2024, 12.0, 0.0f, 1, 1, 2025},  // new year
      {6.0f, 5, 5, 2024, 48.0, 6.0f, 7, 5, 2024},     // two whole days at once
      {6.0f, 5, 5, 2024, -3.0, 6.0f, 5, 5, 2024},     // the clock never runs back
  };
  for (const auto& c : cases) {
    SkyController sky;
    sky.timeOfDay = c.time;
    sky.day = c.day;
    sky.month = c.month;
    sky.year = c.year;
    sky.advance(c.hours);
    SCOPED_TRACE(::testing::Message() << c.time << " h on " << c.day << "/" << c.month << "/" << c.year
                                      << " + " << c.hours << " h");
    EXPECT_NEAR(sky.timeOfDay, c.wantTime, 1e-4);
    EXPECT_EQ(sky.day, c.wantDay);
    EXPECT_EQ(sky.month, c.wantMonth);
    EXPECT_EQ(sky.year, c.wantYear);
  }
}

// The time wraps round in both directions, while day and month are held at the nearest valid
// value: month 13 becomes 12, not January.
TEST(SkyController, SettersWrapTheTimeAndClampTheDate) {
  SkyController sky;
  sky.setTimeOfDay(25.5f);
  EXPECT_FLOAT_EQ(sky.timeOfDay, 1.5f);
  sky.setTimeOfDay(-1.0f);
  EXPECT_FLOAT_EQ(sky.timeOfDay, 23.0f);
  sky.setMonth(4);
  // The month is set first because it decides the limit: in April, 31 is cut to 30.
  sky.setDay(31);
  EXPECT_EQ(sky.day, 30);
  // Changing the month alone has to cut the day again, from 30 to 29. The year is left at its
  // default, on which the 29 depends.
  sky.setMonth(2);
  EXPECT_EQ(sky.day, 29) << "2024 is a leap year";
  sky.setMonth(13);
  EXPECT_EQ(sky.month, 12);
}

TEST(SkyController, DaylightPaintsTheSunAmbientAndSky) {
  auto registry = std::make_shared<TypeRegistry>();
  render::registerTypes(*registry);
  registerTypes(*registry);
  EngineConfig config;
  config.name = "sky-test";
  config.registry = registry;
  config.seed = 1;
  config.captureLog = true;
  Engine engine(config);
  auto& object = engine.createObject("Sky");
  auto* sun = object.addComponent<Light>();
  auto* ambient = object.addComponent<RenderSettings>();
  auto* camera = object.addComponent<Camera>();
  auto* sky = object.addComponent<SkyController>();
  sky->sun = sun;
  sky->ambient = ambient;
  sky->skyCamera = camera;
  // With a zero rate and no engine step, the time stays exactly what setTimeOfDay last gave.
  sky->hoursPerSecond = 0;

  sky->setTimeOfDay(12);
  sky->applyLights();
  // Output 0 is the share of daylight: 1 at noon, 0 at night, and in between while the sky changes
  // over.
  EXPECT_FLOAT_EQ(sky->floatOutput(0), 1.0f);
  EXPECT_FLOAT_EQ(sun->intensity, sky->sunIntensity);
  EXPECT_EQ(camera->clearColor, sky->daySky);
  EXPECT_EQ(ambient->ambientColor, sky->dayAmbient);

  sky->setTimeOfDay(2);
  sky->applyLights();
  EXPECT_FLOAT_EQ(sky->floatOutput(0), 0.0f);
  EXPECT_FLOAT_EQ(sun->intensity, 0.0f);
  EXPECT_EQ(camera->clearColor, sky->nightSky);
  EXPECT_EQ(ambient->ambientColor, sky->nightAmbient);

  // Seven o'clock falls within the changeover, so the colour has to be a blend. Only bounds are
  // checked, which leaves the shape of the curve free.
  sky->setTimeOfDay(7);
  sky->applyLights();
  const float d = sky->floatOutput(0);
  EXPECT_GT(d, 0.0f);
  EXPECT_LT(d, 1.0f);
  EXPECT_GT(camera->clearColor.b, sky->nightSky.b);
  EXPECT_LT(camera->clearColor.b, sky->daySky.b);
}

}  // namespace
}  // namespace quelmo::packages
