#pragma once

// The engine's audio: an AudioSystem owns one AudioDevice per engine and keeps it in step with the
// frame loop. Headless engines mix through the loopback renderer, windowed ones through the real output
// (falling back to silence, said once in the engine log, when there is none). Either way the device
// advances by each frame's step at the end of the frame, so clips start and end in game time.
//
//   installAudio(engine);      // the system and the "audio clip" resource loader, before content loads
//   audioOf(engine).device();  // master volume, levels, diagnostics

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_clip_resource.h"
#include "platform/audio/audio_device.h"
#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"

namespace quelmo::audio {

class AudioSource;
class AudioListener;

struct AudioSystemSettings {
  std::optional<AudioMode> mode;  // empty: Loopback when the engine is headless, else Device
  std::string deviceName;         // Device: the output to open; empty for the system's default
  int sampleRate = 48000;         // Loopback and Silent: the mixing rate
  int maxVoices = 128;
};

class AudioSystem : public EngineSystem {
 public:
  AudioSystem(Engine& engine, AudioSystemSettings settings = {});
  ~AudioSystem() override;

  Engine& engine() const { return engine_; }
  AudioDevice& device() { return *device_; }
  const AudioDevice& device() const { return *device_; }

  // The listener the mix is heard from: the first listener, in creation order, whose behaviour is
  // enabled on an active object; null when there is none (the mix then keeps the last one's place).
  AudioListener* activeListener() const;

  // Plays a clip once at a world point on a source of its own, gone once the clip ends. Scene changes
  // do not cut it short.
  SourceHandle playClipAt(const AudioClipResource& clip, quelmo::Vec3 position, float volume = 1.0f);

  // Frame loop: places the listener and every source's object, then mixes the frame's step.
  void endFrame() override;
  // The device's uploads of clips that only the old scene used (the resource cache has dropped them)
  // are freed; clips still playing or held keep theirs.
  void sceneLoaded(Scene& scene) override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void addSource(AudioSource& s);
  void removeSource(AudioSource& s);
  void addListener(AudioListener& l);
  void removeListener(AudioListener& l);

  Engine& engine_;
  std::unique_ptr<AudioDevice> device_;
  std::vector<AudioSource*> sources_;      // each knows its index (swap-removed)
  std::vector<AudioListener*> listeners_;  // creation order
  bool haveFrame_ = false;
  int64_t lastFrameNs_ = 0;
};

// Adds the audio system (once: `settings` count only when this call adds it) and registers the audio
// clip resource loader. Call it before loading content that names clips.
AudioSystem& installAudio(Engine& engine, AudioSystemSettings settings = {});

// The engine's audio system; installs it with default settings on first use, so a source works in any
// engine.
AudioSystem& audioOf(Engine& engine);

// Plays a clip once at a world point in the engine that is dispatching (Engine::current()); nothing
// outside the frame loop or without a clip.
void playClipAtPoint(const std::shared_ptr<const AudioClipResource>& clip, quelmo::Vec3 position,
                     float volume = 1.0f);

}  // namespace quelmo::audio
