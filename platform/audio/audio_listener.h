#pragma once

// Marks the object the mix is heard from (normally the active camera). The audio system uses the first
// listener, in creation order, that is enabled on an active object: its world position, and forward and
// up from its transform, every frame.

#include "platform/core/behaviour.h"

namespace quelmo::audio {

class AudioSystem;

class AudioListener : public Behaviour {
 public:
  static constexpr const char* kTypeName = "AudioListener";
  static void reflect(TypeBuilder<AudioListener>&) {}

  AudioListener() = default;
  ~AudioListener() override;

  void onCreate() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  void release();
  AudioSystem* system_ = nullptr;
};

}  // namespace quelmo::audio
