/*
 * Splits the race start into sending and doing: onPointerClick only sends the remote call, and
 * beginRace does the work where it arrives, driving the StartLights of the poles and the colour of
 * its own renderer.
 */
#include "world/StartRacing.h"

#include "platform/core/type_registry.h"
#include "world/StartLights.h"

using quelmo::Routine;

void StartRacing::reflect(quelmo::TypeBuilder<StartRacing>& t) {
  t.field("startPole1", &StartRacing::startPole1);
  t.field("startPole2", &StartRacing::startPole2);
  t.remoteCall("beginRace", &StartRacing::beginRace);
}

void StartRacing::onStart() {
  rend = quelmo::Ref(object().getComponent<quelmo::MeshRenderer>());
}

void StartRacing::onPointerClick(const quelmo::PointerEvent&) {
  networkView()->rpc("beginRace", quelmo::net::CallTarget::All, false);
}

void StartRacing::startCountdown(quelmo::SceneObject* pole) {
  if (!pole) return;
  StartLights* lights = pole->getComponent<StartLights>();
  lights->startRoutine(lights->LightOn());
}

void StartRacing::setColor(quelmo::Color c) {
  // Index 0 must exist before its colour is written, so a renderer without materials gets one
  // first.
  if (rend->materials.empty()) rend->materials.emplace_back();
  rend->materials[0].color = c;
}

void StartRacing::beginRace() {
  startCountdown(startPole1.get());
  startCountdown(startPole2.get());
  setColor(kGreen);
  startRoutine(red());
}

Routine StartRacing::red() {
  // Matches the length of LightOn, four waits of 1 s and one of 2 s, so red returns about when the
  // poles go dark.
  co_await quelmo::wait(6);
  setColor(kRed);
}
