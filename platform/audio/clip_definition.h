#pragma once

// Definitions of synthesised clips, as they are written in content/resources/sounds/*.json:
//
//   {
//     "name": "TankExplosion",     optional; the file's stem by default
//     "sampleRate": 48000,         8000..192000
//     "duration": 2.5,             seconds; may be left out when every part has its own duration
//     "loop": false,               true: made to loop without a click (see below)
//     "peak": 0.9,                 the loudest sample after mixing, 0 < peak <= 1
//     "parts": [ PART, ... ]       layered: all parts are summed
//   }
//
// PART (every field but "type" is optional):
//   "type": "tone" | "noise"
//   "start": 0, "duration": s        seconds; duration defaults to the rest of the clip
//   "volume": 1                      relative level in the mix (>= 0)
//   "repeat": {"count": n, "interval": s}   the part again every `interval` seconds (a beeper)
//   "envelope": {"attack": s, "decay": s, "sustain": 0..1, "release": s, "curve": "linear"|"exponential"}
//                                    the gate is held for duration - release, then released
//   "tremolo": {"rate": Hz, "depth": 0..1}  level swings between 1 and 1 - depth (a rotor's thump)
//   "lowPass": HZ_OR_SWEEP, "highPass": HZ_OR_SWEEP, "resonance": 0.5..20 (the filters' Q, 0.707)
//   tone only:  "wave": "sine"|"square"|"saw"|"triangle", "frequency": HZ_OR_SWEEP (440),
//               "harmonics": [a1, a2, ...]   sine only: levels of partials 1, 2, 3, ...
//   noise only: "color": "white"|"pink"|"brown", "seed": integer (fixed, so clips are reproducible)
//
// HZ_OR_SWEEP is a number, or {"from": Hz, "to": Hz, "curve": "exponential"|"linear"} moving over the
// part's length (a glide, a chirp, a closing filter).
//
// A loop clip ("loop": true) keeps its exact duration; every part that spans the whole clip must hold
// one frequency and have no envelope, and its frequencies and tremolo rates are moved (by less than
// half a cycle over the clip) to whole cycles, so the last sample runs into the first like any other
// pair; its filters are run round the loop, so their state matches at the seam too. A part shorter
// than the loop needs an attack and a release above 0, so it starts and ends at silence.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::audio {

enum class Waveform { Sine, Square, Saw, Triangle };
enum class NoiseColor { White, Pink, Brown };
enum class Curve { Linear, Exponential };

// A value moving from `from` to `to` over a part's length; equal ends make it constant.
struct Sweep {
  double from = 0.0;
  double to = 0.0;
  Curve curve = Curve::Exponential;

  bool constant() const { return from == to; }
  // The value at progress u in 0..1.
  double at(double u) const;
};

struct Envelope {
  double attack = 0.0;
  double decay = 0.0;
  double sustain = 1.0;
  double release = 0.0;
  Curve curve = Curve::Linear;
};

struct Tremolo {
  double rate = 0.0;
  double depth = 0.0;
};

struct PartDefinition {
  enum class Type { Tone, Noise };

  Type type = Type::Tone;
  double volume = 1.0;
  int repeatCount = 1;
  double repeatInterval = 0.0;
  std::optional<Envelope> envelope;
  std::optional<Tremolo> tremolo;
  std::optional<Sweep> lowPass;
  std::optional<Sweep> highPass;
  double resonance = 0.7071;
  // tone
  Waveform wave = Waveform::Sine;
  Sweep frequency{440.0, 440.0};
  std::vector<double> harmonics;
  // noise
  NoiseColor color = NoiseColor::White;
  std::uint32_t seed = 1;
  // Resolved while parsing, in frames of the clip's sample rate.
  std::int64_t firstFrame = 0;    // where the first instance starts
  std::int64_t frameCount = 0;    // length of one instance
  std::int64_t repeatFrames = 0;  // distance between instances

  std::int64_t instanceStart(int k) const { return firstFrame + k * repeatFrames; }
  // True for a part of a loop clip that runs over the whole loop (see above).
  bool spans(std::int64_t clipFrames) const {
    return firstFrame == 0 && frameCount == clipFrames && repeatCount == 1;
  }
};

struct ClipDefinition {
  static constexpr double kMaxSeconds = 60.0;
  static constexpr std::size_t kMaxParts = 64;

  std::string name;
  int sampleRate = 48000;
  bool loop = false;
  double peak = 0.9;
  std::int64_t frames = 0;  // the clip's exact length, resolved while parsing
  std::vector<PartDefinition> parts;

  // Exact length in seconds of the clip this makes (no synthesis needed).
  double length() const { return static_cast<double>(frames) / sampleRate; }
};

struct ClipDefinitionResult {
  std::optional<ClipDefinition> definition;
  std::vector<std::string> errors;  // each "field.path: what was wrong"

  bool ok() const { return definition.has_value(); }
};

// Reads a definition; every problem found is listed, each naming its field (`parts[1].envelope.attack`).
// `defaultName` names the clip when the definition has no "name".
ClipDefinitionResult parseClipDefinition(const nlohmann::json& def, std::string_view defaultName);
// The same from JSON text; malformed JSON is reported with its line and column.
ClipDefinitionResult parseClipDefinitionText(std::string_view text, std::string_view defaultName);

}  // namespace quelmo::audio
