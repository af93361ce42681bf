#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quelmo::audio {

// Immutable sampled sound: interleaved float frames in -1..1, one or two channels. A clip knows
// nothing of any device; each device uploads it on first use and caches the upload. Share clips as
// ClipPtr: many sources (of many devices) may play one clip.
class AudioClip {
 public:
  static constexpr int kMinSampleRate = 8000;
  static constexpr int kMaxSampleRate = 192000;

  // `samples` holds frames × channels values. Throws std::invalid_argument when the rate, the channel
  // count (1 or 2) or the sample count do not fit together: those are programming mistakes, content
  // errors are caught earlier by the loaders.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples,
            bool seamlessLoop = false);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size()) / channels_; }
  // Exact length in seconds at pitch 1: frames / sampleRate.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }
  std::span<const float> samples() const { return samples_; }
  // True when the clip was made to loop without a click (whole periods, matched ends).
  bool seamlessLoop() const { return seamlessLoop_; }

  // The samples as 16-bit PCM (rounded, clamped), interleaved like samples().
  std::vector<std::int16_t> toInt16() const;

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
  bool seamlessLoop_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// What a loader returns: a clip, or the problems that kept it from being made, each naming the file
// (when there is one), the field and what was wrong. Check ok() before using `clip`.
struct ClipResult {
  ClipPtr clip;
  std::vector<std::string> errors;

  bool ok() const { return clip != nullptr; }
  // All errors, one per line.
  std::string message() const;
};

}  // namespace quelmo::audio
