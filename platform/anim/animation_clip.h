#pragma once

// An animation clip: keyframed local position and rotation of named parts of a model over time. A clip
// is written inline in an Animator's content or kept as a resource file shared by many models,
// content/resources/<path>.json (for instance "anims/walk"):
//
//   {"length": 1.0, "loop": true,
//    "tracks": [
//      {"path": "Hips/LegL", "keys": [{"t": 0, "rotation": [30, 0, 0]}, {"t": 0.5, "rotation": [-30, 0, 0]},
//                                    {"t": 1, "rotation": [30, 0, 0]}]},
//      {"path": "Barrel", "keys": [{"t": 0, "position": [0, 0, 0]}, {"t": 0.05, "position": [0, 0, -0.6]}]}]}
//
// - `path` names a part below the animated object ("A/B", as SceneObject::findChild reads it); "" is the
//   animated object itself.
// - A key holds a time `t` in seconds (0..length, non-decreasing within a track) and a `position`
//   [x, y, z] and/or a `rotation` (Euler degrees [x, y, z] or {"quat": [x, y, z, w]}), local to the part's
//   parent. A track animates only the channels its keys hold.
// - Between keys positions are interpolated linearly and rotations along the shorter arc; before the first
//   key a channel holds the first key's value, after the last the last one's.
// - `length` defaults to the time of the last key; a looping clip wraps its time, a non-looping one holds
//   its last pose.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"
#include "platform/core/resources.h"

namespace quelmo::anim {

template <class T>
struct Keyframe {
  float time = 0;
  T value{};
};

struct AnimTrack {
  std::string path;
  std::vector<Keyframe<Vec3>> positions;  // empty: the track does not move the part
  std::vector<Keyframe<Quat>> rotations;  // empty: the track does not turn the part

  Vec3 samplePosition(float time) const;  // needs positions
  Quat sampleRotation(float time) const;  // needs rotations
};

class AnimationClip : public Resource {
 public:
  static constexpr const char* kResourceKind = "animation clip";

  float length = 0;  // seconds
  bool loop = false;
  std::vector<AnimTrack> tracks;

  // The clip's own time for a time since its state began: wrapped when looping, clamped otherwise.
  float localTime(float time) const;

  // Reads the definition above; nullptr with `error` naming the first fault (its track and key).
  static std::shared_ptr<AnimationClip> fromJson(const nlohmann::json& j, std::string& error);
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

// The clip of resource path `path` from the engine's cache (loaded on first use); nullptr with `error`.
// Paths are inside content/resources: "..", a leading "/" or a backslash are refused.
ClipPtr loadClip(Resources& resources, const std::string& path, std::string& error);

}  // namespace quelmo::anim
