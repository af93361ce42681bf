#pragma once

// Internal to platform/audio: what AudioDevice needs of a mixer. Two exist: OpenAL (a real output or
// the loopback renderer) and the silent tracker that only keeps time.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_types.h"

namespace quelmo::audio::detail {

using VoiceId = std::uint32_t;

enum class VoiceState { Playing, Paused, Stopped };

// Everything a playing voice takes from its source, already in the mixer's coordinates.
struct VoiceParams {
  float gain = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool relative = true;  // true: 2D, heard at the listener whatever the position
  Vec3 position;
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
};

struct RenderBlock {
  float peakLeft = 0.0f;
  float peakRight = 0.0f;
};

using RenderSink = std::function<void(std::span<const float>)>;

class VoiceBackend {
 public:
  virtual ~VoiceBackend() = default;

  // A free voice, or nothing when all are taken.
  virtual std::optional<VoiceId> acquire() = 0;
  // Stops the voice and returns it to the pool.
  virtual void release(VoiceId voice) = 0;
  // (Re)starts the voice on `clip` from `offsetSeconds`.
  virtual void start(VoiceId voice, const ClipPtr& clip, const VoiceParams& params, double offsetSeconds) = 0;
  virtual void pause(VoiceId voice) = 0;
  virtual void resume(VoiceId voice) = 0;
  virtual void apply(VoiceId voice, const VoiceParams& params) = 0;
  virtual VoiceState state(VoiceId voice) = 0;
  // Playback position in the clip, seconds.
  virtual double offset(VoiceId voice) = 0;
  virtual void seek(VoiceId voice, double seconds) = 0;

  virtual void setListener(Vec3 position, Vec3 forward, Vec3 up, float gain) = 0;
  // Advances the mix by `frames` output frames; a real output device mixes on its own and ignores it.
  virtual RenderBlock render(std::int64_t frames, const RenderSink& sink) = 0;
  virtual void makeCurrent() = 0;
  // Frees uploads of clips no one else holds any more.
  virtual void purgeUnusedClips() = 0;
};

}  // namespace quelmo::audio::detail
