#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quelmo::audio {

// A point or direction in the engine's world space (metres). How its axes map onto the mixer's is set
// once per device (AudioDeviceSettings::leftHandedWorld).
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Names one source of one AudioDevice: a slot index and the slot's generation. A handle whose source
// was destroyed stays stale forever (generations are never reused for a slot), and every call made
// through it is dropped. The default handle names no source.
struct SourceHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  bool valid() const { return generation != 0; }
  friend bool operator==(const SourceHandle&, const SourceHandle&) = default;
};

// Receives the device's own diagnostic lines (device fallback, dropped voices); each kind of problem
// is reported once per device, so a broken setup cannot flood the log.
using AudioLog = std::function<void(std::string)>;

}  // namespace quelmo::audio
