/*
 * Runs a clock with a calendar date and derives the lighting from it. Each frame onFrame moves the
 * clock first, then applyLights writes the sun, the ambient colour and the camera background, all
 * blended by the same daylight value. The length of the month limits the day both in the setters
 * and when the date turns over at midnight. Other components read the daylight and the sun's
 * colour through the indexed outputs.
 */
#include "platform/packages/sky_controller.h"

#include <algorithm>
#include <cmath>

namespace quelmo::packages {

void SkyController::reflect(TypeBuilder<SkyController>& t) {
  t.field("timeOfDay", &SkyController::timeOfDay);
  t.field("hoursPerSecond", &SkyController::hoursPerSecond);
  t.field("day", &SkyController::day);
  t.field("month", &SkyController::month);
  t.field("year", &SkyController::year);
  t.field("sun", &SkyController::sun);
  t.field("ambient", &SkyController::ambient);
  t.field("sunIntensity", &SkyController::sunIntensity);
  t.field("sunAzimuth", &SkyController::sunAzimuth);
  t.field("dayAmbient", &SkyController::dayAmbient);
  t.field("nightAmbient", &SkyController::nightAmbient);
  t.field("skyCamera", &SkyController::skyCamera);
  t.field("daySky", &SkyController::daySky);
  t.field("nightSky", &SkyController::nightSky);
  t.op<&SkyController::setTimeOfDay>("setTimeOfDay");
  t.op<&SkyController::setDay>("setDay");
  t.op<&SkyController::setMonth>("setMonth");
}

int32_t SkyController::daysInMonth(int32_t m, int32_t y) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index in range; an invalid month counts as 31 days.
  if (m < 1 || m > 12) return 31;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

void SkyController::setTimeOfDay(float hours) {
  // fmod keeps the sign of its argument, so a negative remainder is raised by a day: 25 becomes 1
  // and -1 becomes 23.
  float t = std::fmod(hours, 24.0f);
  if (t < 0) t += 24.0f;
  timeOfDay = t;
}

void SkyController::setDay(int32_t d) {
  day = std::clamp(d, 1, daysInMonth(month, year));
}

void SkyController::setMonth(int32_t m) {
  // The month goes first because the day's limit depends on it: 31 January moved to month 2 of
  // 2024 becomes 29 February.
  month = std::clamp(m, 1, 12);
  day = std::min(day, daysInMonth(month, year));
}

void SkyController::advance(double hours) {
  // Refuses NaN as well as zero and negative steps, so a negative hoursPerSecond holds the clock
  // still.
  if (!(hours > 0)) return;
  double t = double(timeOfDay) + hours;
  // One pass per midnight, so long steps keep the date right: 23:00 on 31 December plus 26 hours
  // is 49, which ends at 1:00 on 2 January of the next year.
  while (t >= 24.0) {
    t -= 24.0;
    if (++day > daysInMonth(month, year)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  timeOfDay = static_cast<float>(t);
}

float SkyController::daylight() const {
  // The sun rises at 6 and sets at 18; its height is a sine over that half day.
  const float height = std::sin((timeOfDay - 6.0f) / 12.0f * 3.14159265f);
  // The root brightens a low sun: at 7:00 the height is about 0.26 and the daylight about 0.51.
  // Night heights are negative and must be caught before it.
  return height <= 0 ? 0.0f : std::sqrt(height);
}

float SkyController::floatOutput(int index) const {
  return index == 0 ? daylight() : 0.0f;
}

Color SkyController::colorOutput(int index) const {
  if (index != 1) return Color{0, 0, 0, 1};
  const float d = daylight();
  const Color low{1.0f, 0.55f, 0.3f, 1};
  const Color high{1.0f, 0.97f, 0.92f, 1};
  return lerp(low, high, d);
}

void SkyController::applyLights() {
  const float d = daylight();
  if (sun) {
    // Pitch follows the clock: straight down at noon, below the horizon at night.
    const float pitch = (timeOfDay - 6.0f) / 24.0f * 360.0f;
    sun->object().transform().setRotation(eulerToQuat(Vec3(pitch, sunAzimuth, 0)));
    // At night `d` is 0, so the sun gives no light although it is still turned.
    sun->intensity = sunIntensity * d;
    sun->color = colorOutput(1);
  }
  if (ambient) ambient->ambientColor = lerp(nightAmbient, dayAmbient, d);
  if (skyCamera) skyCamera->clearColor = lerp(nightSky, daySky, d);
}

void SkyController::onStart() {
  // Passes the field values through the setters before the first lighting: the time is wrapped,
  // the month clamped and a day past the month's end pulled back.
  setTimeOfDay(timeOfDay);
  setMonth(month);
  applyLights();
}

void SkyController::onFrame() {
  // At the default 0.01 hours per second a full day takes 2400 seconds.
  advance(double(deltaTime()) * hoursPerSecond);
  applyLights();
}

}  // namespace quelmo::packages
