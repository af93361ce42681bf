#pragma once

// A start pole: four lights that count down, one a second, then the race text. `one` chooses the
// sound: a beep with each light, or a single sound when the text shows. Each LightOn runs on its own:
// a second countdown started during the first runs beside it and switches the same lights.

#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/render/light.h"

class StartLights : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "StartLights";
  static void reflect(quelmo::TypeBuilder<StartLights>& t);

  quelmo::Ref<quelmo::Light> Light0;
  quelmo::Ref<quelmo::Light> Light1;
  quelmo::Ref<quelmo::Light> Light2;
  quelmo::Ref<quelmo::Light> Light3;
  quelmo::Ref<quelmo::SceneObject> textRace;  // optional
  bool one = false;
  quelmo::Ref<quelmo::audio::AudioSource> m_MyAudioSource;  // the pole's own, found when it starts

  // Starts the countdown (for event bindings of the scene).
  void sendStart();
  // The countdown: lights at 0, 1, 2 and 3 s, the race text from 4 s to 6 s, then all dark.
  [[nodiscard]] quelmo::Routine LightOn();

  void onStart() override;

 private:
  void allOff();
  void beep();
};
