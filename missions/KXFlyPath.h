#pragma once

// Moves its object along a smooth curve (Catmull-Rom) through `points` (world positions) at `speed`
// units a second, from `startDelay` seconds after it starts, facing along the way and banking into the
// turns by `bankFactor`; with `loop` it goes round again. With `lookAt` set it faces that object instead
// (a camera on a dolly). Named parts below it spin: part i (a path below the object) gets the local
// rotation of the Euler angles spinBase[i] + spinRates[i] x time, e.g. a rotor.
//
// The scripted fly-past's helicopters and camera ride on it.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXFlyPath : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXFlyPath";
  static void reflect(quelmo::TypeBuilder<KXFlyPath>& t);

  // --- fields (content names) ---
  std::vector<quelmo::Vec3> points;
  float speed = 30;
  float startDelay = 0;
  bool loop = false;
  float bankFactor = 0.6f;  // degrees of bank per degree a second of turn
  quelmo::Ref<quelmo::SceneObject> lookAt;
  float lookDamping = 4;  // per second, for lookAt
  std::vector<std::string> spinParts;
  std::vector<quelmo::Vec3> spinBase;
  std::vector<quelmo::Vec3> spinRates;  // degrees a second about each axis

  // True once the last point is reached (never with `loop`).
  bool finished() const { return finished_; }
  // The position on the curve at segment `segment` (from point segment to segment + 1), fraction t.
  quelmo::Vec3 pointOnCurve(size_t segment, float t) const;

  void onStart() override;
  void onFrame() override;

 private:
  void face(quelmo::Vec3 from, quelmo::Vec3 towards, float dt);
  size_t segment_ = 0;
  float t_ = 0;
  float spun_ = 0;
  float heading_ = 0;
  float bank_ = 0;
  bool finished_ = false;
  double startedAt_ = 0;
};

}  // namespace TarnHeliproject
