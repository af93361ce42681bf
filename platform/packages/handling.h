#pragma once

// The global handling preset of the car package: one number per engine (the game has one engine, so it
// is the process-wide setting), read when a car is created. Each preset scales the car's own tyres,
// steering and power and switches driving assists:
//   0 simulator    the car as specified, no assists
//   1 racing       stickier tyres, quicker steering that turns further at speed, a little downforce
//   2 semi-arcade  steering assist (counter-steer, less lock at speed), stability and traction control
//   3 drift        rear tyres that let go early and hold the slide, drift assist and counter-steer
//   4 fun          huge grip, boost on Left Shift, strong stability, hard to roll
//   5 custom       read from content/handling.json ("custom": {field: value, ...}, fields as below)

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelmo {
class Engine;
}

namespace quelmo::packages {

struct HandlingPreset {
  std::string name = "simulator";
  float frontGrip = 1.0f;  // multiplies the tyres' grip
  float rearGrip = 1.0f;
  float slideGrip = 0.0f;            // 0: the tyre's own; else the grip left when sliding (0..1)
  float rearSlideGrip = 0.0f;        // the same for the rear tyres
  float slipAngleScale = 1.0f;       // multiplies the slip angle of the peak (higher: softer, more forgiving)
  float steerScale = 1.0f;           // multiplies the steering lock
  float highSpeedSteerScale = 1.0f;  // multiplies the lock left at high speed
  float steerSpeedScale = 1.0f;      // how fast the wheel turns
  float powerScale = 1.0f;
  float brakeScale = 1.0f;
  float downforceScale = 1.0f;
  float antiRollScale = 1.0f;
  float forceHeight = 0.0f;       // 0 real .. 1 no roll from the tyres' forces
  float boost = 0.0f;             // m/s^2 added forwards while Left Shift is held
  float tractionControl = 0.0f;   // 0 off .. 1 cuts the drive as soon as a driven wheel spins
  float stabilityControl = 0.0f;  // 0 off .. 1 yaw damping against slides
  float steeringAssist = 0.0f;    // 0 off .. 1 steers into the slide on its own
  float driftAssist = 0.0f;       // 0 off .. 1 holds a slide's angle while steering and throttle hold
  bool abs = true;                // the car's anti-lock brakes
};

// Field problems are "handling.json: custom.FIELD: what"; unknown fields are errors.
bool presetFromJson(const nlohmann::json& j, HandlingPreset& out, std::vector<std::string>& problems);

// Preset 0..4 as built in; 5 reads `contentDir`/handling.json (problems are listed; the simulator preset
// stands in when the file is missing or wrong).
HandlingPreset builtInPreset(int index);
// "simulator", "racing", "semi-arcade", "drift", "fun", "custom"; "?" out of range.
const char* presetName(int index);
HandlingPreset loadPreset(int index, const std::filesystem::path& contentDir,
                          std::vector<std::string>& problems);

struct HandlingSettings {
  int preset = 0;
};

// The engine's global handling preset, 0..5 (0 until set).
int globalHandlingPreset(Engine& engine);
// Out-of-range numbers are refused (false) and change nothing.
bool setGlobalHandlingPreset(Engine& engine, int preset);

}  // namespace quelmo::packages
