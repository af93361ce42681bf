#pragma once

// The world's radio: the audio source on the same object, played by playRadio and toggled by
// pauseRadio (a paused radio resumes; a silent one starts). `once` is true while it plays.

#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"

class Music : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "Music";
  static void reflect(quelmo::TypeBuilder<Music>& t);

  bool once = false;

  void playRadio();
  void pauseRadio();

 private:
  quelmo::audio::AudioSource& radio() const;
};
