/*
 * Keeps time for voices without producing sound: a voice's position moves only in render(), by the
 * clip frames that the requested output would have used up. A caller acquires a voice, starts it
 * on a clip, and releases it when done. A voice that reaches its end turns Stopped but stays taken
 * until release().
 */
#include "platform/audio/silent_backend.h"

#include <algorithm>
#include <cmath>

namespace quelmo::audio::detail {

SilentBackend::SilentBackend(int sampleRate, int maxVoices)
    : sampleRate_(sampleRate), voices_(static_cast<std::size_t>(maxVoices)) {
  // Ids are pushed highest first because acquire() takes from the back: with 3 voices the pool is
  // 2, 1, 0 and voice 0 goes out first.
  for (int i = maxVoices - 1; i >= 0; --i) free_.push_back(static_cast<VoiceId>(i));
}

std::optional<VoiceId> SilentBackend::acquire() {
  if (free_.empty()) return std::nullopt;
  const VoiceId id = free_.back();
  free_.pop_back();
  voices_[id] = Voice{};
  voices_[id].inUse = true;
  return id;
}

void SilentBackend::release(VoiceId voice) {
  // Resetting the slot drops its hold on the clip. Release once per acquire, since a second call
  // would list the id twice.
  voices_[voice] = Voice{};
  free_.push_back(voice);
}

void SilentBackend::start(VoiceId voice, const ClipPtr& clip, const VoiceParams& params,
                          double offsetSeconds) {
  Voice& v = voices_[voice];
  v.clip = clip;
  v.pitch = params.pitch;
  v.loop = params.loop;
  v.position = 0.0;
  // An empty clip never plays, so render() cannot reach fmod with a length of zero.
  v.state = clip->frames() > 0 ? VoiceState::Playing : VoiceState::Stopped;
  seek(voice, offsetSeconds);
}

void SilentBackend::pause(VoiceId voice) {
  if (voices_[voice].state == VoiceState::Playing) voices_[voice].state = VoiceState::Paused;
}

void SilentBackend::resume(VoiceId voice) {
  if (voices_[voice].state == VoiceState::Paused) voices_[voice].state = VoiceState::Playing;
}

void SilentBackend::apply(VoiceId voice, const VoiceParams& params) {
  voices_[voice].pitch = params.pitch;
  voices_[voice].loop = params.loop;
}

VoiceState SilentBackend::state(VoiceId voice) {
  return voices_[voice].state;
}

double SilentBackend::offset(VoiceId voice) {
  const Voice& v = voices_[voice];
  if (!v.clip || v.state == VoiceState::Stopped) return 0.0;
  return std::floor(v.position) / v.clip->sampleRate();
}

void SilentBackend::seek(VoiceId voice, double seconds) {
  Voice& v = voices_[voice];
  if (!v.clip) return;
  const double frames = static_cast<double>(v.clip->frames());
  // Seeking past the end lands on the last frame: 100 frames give at most 99. The inner max keeps
  // the bounds ordered for an empty clip.
  v.position = std::clamp(seconds * v.clip->sampleRate(), 0.0, std::max(0.0, frames - 1.0));
}

RenderBlock SilentBackend::render(std::int64_t frames, const RenderSink& sink) {
  for (Voice& v : voices_) {
    if (!v.inUse || v.state != VoiceState::Playing) continue;
    // For example, 480 output frames at 48000 Hz move a 24000 Hz clip at pitch 1 by 240 frames.
    const double clipFrames = static_cast<double>(v.clip->frames());
    // Same rule as the mixer: a clip frame lasts 1 / (rate × pitch) seconds of output.
    v.position += static_cast<double>(frames) * v.pitch * v.clip->sampleRate() / sampleRate_;
    if (v.position >= clipFrames) {
      if (v.loop) {
        // The overshoot carries into the next pass: position 250 in a 100-frame clip becomes 50.
        v.position = std::fmod(v.position, clipFrames);
      } else {
        v.position = 0.0;
        v.state = VoiceState::Stopped;
      }
    }
  }
  if (sink && frames > 0) {
    // Silence, so a recording of a silent run still has the run's length.
    std::vector<float> zeros(static_cast<std::size_t>(std::min<std::int64_t>(frames, 4096)) * 2, 0.0f);
    // The zeros go out in blocks of at most 4096 frames, two floats each: 10000 frames become
    // 4096, 4096 and 1808.
    for (std::int64_t left = frames; left > 0; left -= 4096) {
      sink(std::span<const float>(zeros.data(),
                                  static_cast<std::size_t>(std::min<std::int64_t>(left, 4096)) * 2));
    }
  }
  return {};
}

}  // namespace quelmo::audio::detail
