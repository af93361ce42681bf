#include "platform/packages/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace quelmo::packages {

namespace {
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * 3.14159265f);
}

float fullThrottleTorque(const EngineSpec& e, float rpm) {
  if (rpm >= e.maxRpm) return 0.0f;
  if (rpm <= e.peakTorqueRpm) {
    float u = std::clamp((rpm - e.idleRpm) / std::max(1.0f, e.peakTorqueRpm - e.idleRpm), 0.0f, 1.0f);
    return e.maxTorque * (0.6f + 0.4f * u * (2.0f - u));
  }
  float u = (rpm - e.peakTorqueRpm) / std::max(1.0f, e.maxRpm - e.peakTorqueRpm);
  return e.maxTorque * (1.0f - 0.25f * u * u);
}

float Drivetrain::shiftUp() const {
  return gearbox.shiftUpRpm > 0 ? gearbox.shiftUpRpm : 0.92f * engine.maxRpm;
}
float Drivetrain::shiftDown() const {
  return gearbox.shiftDownRpm > 0 ? gearbox.shiftDownRpm : 0.45f * engine.maxRpm;
}

float Drivetrain::ratio() const {
  if (gear_ == 0) return 0.0f;
  if (gear_ < 0) return -gearbox.reverseRatio * gearbox.finalDrive;
  std::size_t i = static_cast<std::size_t>(gear_ - 1);
  if (i >= gearbox.ratios.size()) return 0.0f;
  return gearbox.ratios[i] * gearbox.finalDrive;
}

void Drivetrain::reset() {
  gear_ = pendingGear_ = 1;
  rpm_ = engine.idleRpm;
  load_ = 0;
  shiftLeft_ = 0;
}

float Drivetrain::step(const DrivetrainInput& in, float dt) {
  const int top = static_cast<int>(gearbox.ratios.size());
  if (rpm_ <= 0) rpm_ = engine.idleRpm;
  // Direction: reverse only from (near) standstill, forward again once the car stops going backwards.
  if (in.wantReverse && gear_ >= 0 && in.speed < 0.5f) {
    gear_ = pendingGear_ = -1;
    shiftLeft_ = 0;
  } else if (!in.wantReverse && gear_ < 0 && in.speed > -0.5f) {
    gear_ = pendingGear_ = 1;
    shiftLeft_ = 0;
  }
  if (shiftLeft_ > 0) {
    shiftLeft_ -= dt;
    if (shiftLeft_ <= 0) gear_ = pendingGear_;
  }
  float wheelRpm = std::abs(in.wheelSpin * ratio()) * kRadPerSecToRpm;
  // The gearbox chooses from the road speed, so spinning wheels do not change gear.
  float roadRpm = std::abs(in.roadSpin * ratio()) * kRadPerSecToRpm;
  // Automatic: up near the limiter, down when the revs sag (never while changing).
  if (gear_ > 0 && shiftLeft_ <= 0 && top > 0) {
    if (roadRpm > shiftUp() && gear_ < top) {
      pendingGear_ = gear_ + 1;
      shiftLeft_ = gearbox.shiftTime;
    } else if (gear_ > 1) {
      float lower = gearbox.ratios[static_cast<std::size_t>(gear_ - 2)] * gearbox.finalDrive;
      float lowerRpm = std::abs(in.roadSpin * lower) * kRadPerSecToRpm;
      // Down when the revs sag, or for a kick-down when the lower gear would pull harder.
      bool kick = in.throttle > 0.9f && lowerRpm < 0.8f * engine.maxRpm &&
                  fullThrottleTorque(engine, lowerRpm) * lower >
                      1.15f * fullThrottleTorque(engine, roadRpm) * ratio();
      if ((roadRpm < shiftDown() && lowerRpm < shiftUp() * 0.95f) || kick) {
        pendingGear_ = gear_ - 1;
        shiftLeft_ = gearbox.shiftTime * 0.6f;
      }
    }
  }
  const float throttle = std::clamp(in.throttle, 0.0f, 1.0f);
  // The clutch slips below the revs a launch needs, so the engine never stalls: it spins at least at
  // idle, rising with the throttle.
  float launchRpm = engine.idleRpm + throttle * (engine.peakTorqueRpm - engine.idleRpm) * 0.55f;
  float target = std::max(
      wheelRpm, shiftLeft_ > 0 || gear_ == 0 ? engine.idleRpm + throttle * engine.maxRpm * 0.5f : launchRpm);
  target = std::min(target, engine.maxRpm * 1.02f);
  // The revs follow quickly (the flywheel), not at once.
  float follow = std::min(1.0f, dt * 12.0f);
  rpm_ += (target - rpm_) * follow;
  if (wheelRpm > rpm_) rpm_ = std::min(wheelRpm, engine.maxRpm * 1.05f);

  if (shiftLeft_ > 0 || gear_ == 0) {
    load_ = throttle * 0.3f;
    return 0.0f;
  }
  float torque = throttle * fullThrottleTorque(engine, rpm_) * in.powerScale;
  // Engine braking with the throttle shut.
  float closed =
      (1.0f - throttle) * engine.engineBraking * engine.maxTorque *
      std::clamp((rpm_ - engine.idleRpm) / std::max(1.0f, engine.maxRpm - engine.idleRpm), 0.0f, 1.0f);
  load_ = std::clamp(torque / std::max(1.0f, engine.maxTorque), 0.0f, 1.0f);
  float wheelTorque = (torque - closed) * std::abs(ratio()) * gearbox.efficiency;
  return gear_ < 0 ? -wheelTorque : wheelTorque;
}

}  // namespace quelmo::packages
