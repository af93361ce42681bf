#pragma once

// Straight-line figures of a vehicle driven by script on flat ground: 0-100 km/h with a driver who eases
// the throttle when the driven wheels spin (as a test driver does), the braking distance from 100 km/h
// at full pedal, then the top speed (held throttle until the speed stops rising). Shared by the vehicle
// tests and bench_vehicles.

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/packages/car_controller.h"

namespace quelmo::testing {

struct StraightLineFigures {
  double zeroTo100 = -1;     // s; -1 when 100 km/h was never reached
  double brakeFrom100 = -1;  // m
  double topSpeed = 0;       // km/h
};

// `vehicle` must be controllable and at rest on flat ground with 3 km of road ahead. Steps its engine.
inline StraightLineFigures measureStraightLine(Engine& engine, packages::WheeledVehicle& vehicle) {
  Input& in = inputOf(engine);
  auto step = [&](float throttle, float brake) {
    in.setVirtualAxis(packages::kThrottleAxis, throttle);
    in.setVirtualAxis(packages::kBrakeAxis, brake);
    engine.step();
  };
  auto drivenSlip = [&] {
    float s = 0;
    for (int i = 0; i < vehicle.wheelCount(); ++i) s = std::max(s, vehicle.wheelState(i).slipRatio);
    return s;
  };
  StraightLineFigures f;
  const double t0 = engine.time();
  float throttle = 1;
  while (engine.time() - t0 < 90 && vehicle.speedKmh() < 103) {
    // Ease off while the driven wheels spin past their grip, back in as they bite.
    throttle = std::clamp(throttle + std::clamp(1.5f * (0.12f - drivenSlip()), -0.12f, 0.06f), 0.3f, 1.0f);
    step(throttle, 0);
    if (getenv("TRACE") && engine.frameCount() % 10 == 0)
      printf("  t=%.2f v=%.1f gear=%d rpm=%.0f thr=%.2f slip=%.2f\n", engine.time() - t0, vehicle.speedKmh(),
             vehicle.gear(), vehicle.rpm(), throttle, drivenSlip());
    if (f.zeroTo100 < 0 && vehicle.speedKmh() >= 100) f.zeroTo100 = engine.time() - t0;
  }
  if (f.zeroTo100 >= 0) {
    Vec3 from{0};
    bool counting = false;
    const double b0 = engine.time();
    while (engine.time() - b0 < 30 && vehicle.speedKmh() > 0.3f) {
      step(0, 1);
      if (getenv("TRACE") && engine.frameCount() % 10 == 0) {
        printf("  v=%.1f", vehicle.speedKmh());
        for (int w = 0; w < vehicle.wheelCount(); ++w) {
          auto& s = vehicle.wheelState(w);
          printf(" [L%.0f k%.2f F%.0f]", s.load, s.slipRatio, s.longitudinalForce);
        }
        printf("\n");
      }
      if (!counting && vehicle.speedKmh() <= 100) {
        from = vehicle.transform().position();
        counting = true;
      }
    }
    f.brakeFrom100 = distance(from, vehicle.transform().position());
  }
  // Top speed: full throttle until the speed gains less than 0.2 km/h in 2 s.
  double last = -1, lastAt = engine.time();
  const double s0 = engine.time();
  while (engine.time() - s0 < 150) {
    step(1, 0);
    f.topSpeed = std::max(f.topSpeed, static_cast<double>(vehicle.speedKmh()));
    if (engine.time() - lastAt >= 2.0) {
      if (f.topSpeed - last < 0.2) break;
      last = f.topSpeed;
      lastAt = engine.time();
    }
  }
  step(0, 0);
  return f;
}

}  // namespace quelmo::testing
