/*
 * Runs the start sequence as a timed routine: sendStart launches LightOn, which switches the four
 * lights on in turn between waits, while allOff and beep do the shared reset and sound. onStart
 * has to run before a countdown, because beep plays through the audio source found there.
 */
#include "world/StartLights.h"

#include "platform/core/type_registry.h"

using quelmo::Routine;

void StartLights::reflect(quelmo::TypeBuilder<StartLights>& t) {
  t.field("Light0", &StartLights::Light0);
  t.field("Light1", &StartLights::Light1);
  t.field("Light2", &StartLights::Light2);
  t.field("Light3", &StartLights::Light3);
  t.field("textRace", &StartLights::textRace);
  t.field("one", &StartLights::one);
  t.op("sendStart", &StartLights::sendStart);
}

void StartLights::onStart() {
  m_MyAudioSource = quelmo::Ref(object().getComponent<quelmo::audio::AudioSource>());
}

void StartLights::sendStart() {
  startRoutine(LightOn());
}

void StartLights::allOff() {
  Light0->setEnabled(false);
  Light1->setEnabled(false);
  Light2->setEnabled(false);
  Light3->setEnabled(false);
}

void StartLights::beep() {
  m_MyAudioSource->play();
}

Routine StartLights::LightOn() {
  // The lights may be on from the scene or from another countdown, so each run first goes dark.
  allOff();
  if (one) beep();
  Light0->setEnabled(true);
  co_await quelmo::wait(1);
  if (one) beep();
  Light1->setEnabled(true);
  co_await quelmo::wait(1);
  if (one) beep();
  Light2->setEnabled(true);
  co_await quelmo::wait(1);
  if (one) beep();
  Light3->setEnabled(true);
  co_await quelmo::wait(1);
  // With `one` false this is the only sound, 4 s in; with it true, beeps have already sounded at
  // 0, 1, 2 and 3 s.
  if (!one) beep();
  if (textRace) textRace->setActive(true);
  co_await quelmo::wait(2);
  if (textRace) textRace->setActive(false);
  allOff();
}
