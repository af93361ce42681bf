#pragma once

// The race start: a click (or tap) on the start object sends "beginRace" to every peer, itself included.
// Each peer then starts the countdowns of the poles that are set, turns the start object green, and red
// again 6 s later. No race state is kept: every "beginRace" starts its own countdowns and its own return
// to red. The object needs a networked view; outside a room the call runs nowhere.

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/render/mesh_renderer.h"

class StartRacing : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "StartRacing";
  static void reflect(quelmo::TypeBuilder<StartRacing>& t);

  quelmo::Ref<quelmo::MeshRenderer> rend;       // the start object's own, found when it starts
  quelmo::Ref<quelmo::SceneObject> startPole1;  // optional, carries StartLights
  quelmo::Ref<quelmo::SceneObject> startPole2;  // optional, carries StartLights

  static constexpr quelmo::Color kGreen{0, 1, 0, 1};
  static constexpr quelmo::Color kRed{1, 0, 0, 1};

  // The handler of "beginRace".
  void beginRace();
  // Waits 6 s, then turns the start object red.
  [[nodiscard]] quelmo::Routine red();

  void onStart() override;
  void onPointerClick(const quelmo::PointerEvent&) override;

 private:
  void startCountdown(quelmo::SceneObject* pole);
  void setColor(quelmo::Color c);
};
