/*
 * Checks a clip's format once at construction, so that later code can divide by its rate and
 * channel count, and supplies the 16-bit conversion and the joined error text.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quelmo::audio {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples,
                     bool seamlessLoop)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      channels_(channels),
      samples_(std::move(samples)),
      seamlessLoop_(seamlessLoop) {
  // The messages use name_ because the name parameter has already been moved from.
  if (sampleRate_ < kMinSampleRate || sampleRate_ > kMaxSampleRate) {
    throw std::invalid_argument("AudioClip \"" + name_ + "\": sample rate " + std::to_string(sampleRate_) +
                                " is outside 8000..192000");
  }
  if (channels_ != 1 && channels_ != 2) {
    throw std::invalid_argument("AudioClip \"" + name_ + "\": " + std::to_string(channels_) +
                                " channels (only 1 or 2 are supported)");
  }
  // Channels are known to be 1 or 2 here, so the remainder is defined. Five samples in stereo are
  // refused; no samples at all pass as a clip of 0 frames.
  if (samples_.size() % static_cast<std::size_t>(channels_) != 0) {
    throw std::invalid_argument("AudioClip \"" + name_ + "\": sample count " +
                                std::to_string(samples_.size()) + " is not a whole number of frames");
  }
}

std::vector<std::int16_t> AudioClip::toInt16() const {
  std::vector<std::int16_t> out(samples_.size());
  // Scaling by 32767 keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
  // 16384.
  std::transform(samples_.begin(), samples_.end(), out.begin(), [](float s) {
    const float clamped = std::clamp(s, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
  });
  return out;
}

std::string ClipResult::message() const {
  std::string out;
  for (const auto& e : errors) {
    if (!out.empty()) out += '\n';
    out += e;
  }
  return out;
}

}  // namespace quelmo::audio
