#pragma once

// The engine and automatic gearbox of a vehicle, free of the scene: torque from revs and throttle, the
// gear chosen from revs and the driver's pedals, the torque that reaches the driven wheels. The vehicle
// controllers call step() once per physics step.

#include <cstdint>
#include <vector>

namespace quelmo::packages {

struct EngineSpec {
  float maxTorque = 150.0f;  // N m at peakTorqueRpm
  float peakTorqueRpm = 4000.0f;
  float maxRpm = 6500.0f;  // the limiter
  float idleRpm = 850.0f;
  float engineBraking = 0.12f;  // share of maxTorque that holds back at full revs with the throttle shut
  float inertia = 0.15f;        // of the engine's flywheel, kg m^2 (revs while the clutch slips)
};

struct GearboxSpec {
  std::vector<float> ratios{3.6f, 2.1f, 1.4f, 1.0f, 0.8f};  // forward gears 1..n
  float reverseRatio = 3.3f;
  float finalDrive = 3.9f;
  float efficiency = 0.9f;
  float shiftTime = 0.3f;     // s without drive while changing gear
  float shiftUpRpm = 0.0f;    // 0: 92 % of maxRpm
  float shiftDownRpm = 0.0f;  // 0: 45 % of maxRpm
};

// Engine torque at `rpm` with the throttle wide open: rises from 60 % at idle to the peak, then falls to
// 75 % at the limiter; nothing above it.
float fullThrottleTorque(const EngineSpec& e, float rpm);

struct DrivetrainInput {
  float throttle = 0;   // 0..1 (the forward pedal, or the reverse pedal while reversing)
  float wheelSpin = 0;  // average spin of the driven wheels, rad/s (signed, positive forwards)
  float roadSpin = 0;   // spin the driven wheels would have rolling without slip, rad/s (shift decisions)
  float speed = 0;      // forward speed of the vehicle, m/s (signed)
  bool wantReverse = false;  // the direction the driver wants (taken only near a standstill)
  float powerScale = 1;      // handling preset and damage
};

class Drivetrain {
 public:
  EngineSpec engine;
  GearboxSpec gearbox;

  // One physics step of `dt` seconds; returns the drive torque at the wheels, summed over all driven
  // wheels (N m, positive forwards).
  float step(const DrivetrainInput& in, float dt);

  int gear() const { return gear_; }  // -1 reverse, 0 neutral, 1..n
  float rpm() const { return rpm_; }
  float load() const { return load_; }  // 0..1: how hard the engine works (for the sound)
  bool shifting() const { return shiftLeft_ > 0; }
  float ratio() const;  // of the current gear with the final drive (negative in reverse), 0 in neutral
  void reset();

 private:
  float shiftUp() const;
  float shiftDown() const;
  int gear_ = 1;
  float rpm_ = 0;
  float load_ = 0;
  float shiftLeft_ = 0;
  int pendingGear_ = 1;
};

}  // namespace quelmo::packages
