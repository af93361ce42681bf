#pragma once

// Internal to platform/audio: voices on OpenAL Soft, either a real output device (mixed on the
// library's own thread in real time) or the loopback renderer, which mixes only when render() asks,
// exactly the frames asked for.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/voice_backend.h"

namespace quelmo::audio::detail {

class AlBackend final : public VoiceBackend {
 public:
  // Nothing, with `error` saying why, when the device or its context cannot be made.
  static std::unique_ptr<AlBackend> openOutput(const std::string& deviceName, int maxVoices, AudioLog log,
                                               std::string& error);
  static std::unique_ptr<AlBackend> openLoopback(int sampleRate, int maxVoices, AudioLog log,
                                                 std::string& error);
  ~AlBackend() override;
  AlBackend(const AlBackend&) = delete;
  AlBackend& operator=(const AlBackend&) = delete;

  int sampleRate() const { return sampleRate_; }

  std::optional<VoiceId> acquire() override;
  void release(VoiceId voice) override;
  void start(VoiceId voice, const ClipPtr& clip, const VoiceParams& params, double offsetSeconds) override;
  void pause(VoiceId voice) override;
  void resume(VoiceId voice) override;
  void apply(VoiceId voice, const VoiceParams& params) override;
  VoiceState state(VoiceId voice) override;
  double offset(VoiceId voice) override;
  void seek(VoiceId voice, double seconds) override;
  void setListener(Vec3 position, Vec3 forward, Vec3 up, float gain) override;
  RenderBlock render(std::int64_t frames, const RenderSink& sink) override;
  void makeCurrent() override;
  void purgeUnusedClips() override;

 private:
  struct Upload {
    ClipPtr clip;  // held so the key's address cannot be reused while the buffer exists
    ALuint buffer = 0;
  };

  AlBackend(ALCdevice* device, bool loopback, AudioLog log);
  bool createContext(const std::vector<ALCint>& attributes, int maxVoices, std::string& error);
  ALuint bufferFor(const ClipPtr& clip);
  void reportError(const char* what);

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool loopback_ = false;
  int sampleRate_ = 0;
  AudioLog log_;
  bool reportedError_ = false;
  bool floatBuffers_ = false;
  LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
  PFNALCSETTHREADCONTEXTPROC setThreadContext_ = nullptr;
  PFNALCGETTHREADCONTEXTPROC getThreadContext_ = nullptr;
  std::vector<ALuint> sources_;
  struct VoiceClip {
    int rate = 0;
    std::int64_t frames = 0;
  };
  std::vector<VoiceClip> voiceClips_;  // what each voice plays, for offsets in seconds
  std::vector<VoiceId> free_;
  std::unordered_map<const AudioClip*, Upload> uploads_;
  std::vector<float> mixBuffer_;
};

}  // namespace quelmo::audio::detail
