#pragma once

// The sky's time of day: a clock in hours since midnight that advances at `hoursPerSecond` of game time
// and carries a calendar date (day of month, month, year) over midnight. It turns the sun light of the
// render binding about the sky and sets its intensity and colour, and the scene's ambient colour,
// from the sun's height; with a sky camera set, that camera's background goes from the night sky to the
// day sky with the daylight. Two outputs are read by other components:
//   output 0 (float): daylight, 0 at night to 1 at noon (the sun's height above the horizon, eased);
//   output 1 (colour): the colour of the sunlight at this time (warm near the horizon, white at noon).

#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/render/camera_component.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"

namespace quelmo::packages {

class SkyController : public Behaviour {
 public:
  static constexpr const char* kTypeName = "SkyController";
  static void reflect(TypeBuilder<SkyController>& t);

  // --- fields ---
  float timeOfDay = 12.0f;       // hours since midnight, 0 <= t < 24
  float hoursPerSecond = 0.01f;  // how fast the clock runs; 0 stops it
  int32_t day = 1;               // 1..days of the month
  int32_t month = 1;             // 1..12
  int32_t year = 2024;
  Ref<Light> sun;               // a directional light turned with the time
  Ref<RenderSettings> ambient;  // its ambient colour follows the daylight
  float sunIntensity = 1.2f;    // at noon
  float sunAzimuth = 30.0f;     // degrees about the vertical of the sun's path
  Color dayAmbient{0.45f, 0.48f, 0.55f, 1};
  Color nightAmbient{0.05f, 0.06f, 0.10f, 1};
  Ref<Camera> skyCamera;  // optional: its clear colour is the sky
  Color daySky{0.47f, 0.66f, 0.88f, 1};
  Color nightSky{0.02f, 0.03f, 0.08f, 1};

  // --- values ---
  int32_t hour() const { return static_cast<int32_t>(timeOfDay) % 24; }
  // Sets the time, wrapped into 0..24 without moving the date.
  void setTimeOfDay(float hours);
  // Sets the day of month, clamped to the current month's length.
  void setDay(int32_t d);
  void setMonth(int32_t m);
  float floatOutput(int index) const;
  Color colorOutput(int index) const;

  // Moves the clock by `hours` (>= 0), turning the date over at each midnight, and updates the lights.
  void advance(double hours);
  // Applies the current time to the sun, the ambient colour and the sky camera's background.
  void applyLights();

  static int32_t daysInMonth(int32_t month, int32_t year);

  void onStart() override;
  void onFrame() override;

 private:
  float daylight() const;
};

}  // namespace quelmo::packages
