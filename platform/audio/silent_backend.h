#pragma once

// Internal to platform/audio: a mixer that makes no sound but keeps every voice's position the way
// the loopback renderer would, advanced only by render(), so game logic that waits for a sound to end
// behaves the same without any audio device.

#include <vector>

#include "platform/audio/voice_backend.h"

namespace quelmo::audio::detail {

class SilentBackend final : public VoiceBackend {
 public:
  SilentBackend(int sampleRate, int maxVoices);

  std::optional<VoiceId> acquire() override;
  void release(VoiceId voice) override;
  void start(VoiceId voice, const ClipPtr& clip, const VoiceParams& params, double offsetSeconds) override;
  void pause(VoiceId voice) override;
  void resume(VoiceId voice) override;
  void apply(VoiceId voice, const VoiceParams& params) override;
  VoiceState state(VoiceId voice) override;
  double offset(VoiceId voice) override;
  void seek(VoiceId voice, double seconds) override;
  void setListener(Vec3, Vec3, Vec3, float) override {}
  RenderBlock render(std::int64_t frames, const RenderSink& sink) override;
  void makeCurrent() override {}
  void purgeUnusedClips() override {}

 private:
  struct Voice {
    bool inUse = false;
    VoiceState state = VoiceState::Stopped;
    ClipPtr clip;
    double position = 0.0;  // in clip frames
    float pitch = 1.0f;
    bool loop = false;
  };

  int sampleRate_;
  std::vector<Voice> voices_;
  std::vector<VoiceId> free_;
};

}  // namespace quelmo::audio::detail
