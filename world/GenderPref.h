#pragma once

// The driver figure of a car, on every peer: the owner announces the gender of the player who drives
// ("SetGender", unbuffered, when the car starts and when the driver gets back in) and that the driver
// got out ("driverExitRPC", buffered, so later peers see the car empty). The owner also announces the
// figure again to every peer that joins while the driver sits in the car: the unbuffered call never
// reaches such a peer, and the buffered exit of an earlier trip would leave the car empty there for good.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/net/room_callbacks.h"

class GenderPref : public quelmo::net::NetworkBehaviour, public quelmo::net::RoomCallbacks {
 public:
  static constexpr const char* kTypeName = "GenderPref";
  static void reflect(quelmo::TypeBuilder<GenderPref>& t);

  // --- fields ---
  quelmo::Ref<quelmo::SceneObject> modelMan;    // the male driver figure inside the car
  quelmo::Ref<quelmo::SceneObject> modelWoman;  // the female driver figure
  std::string getGender;                        // the preference "Sex" ("No Name" without one)

  // Called by the car controller: the driver got back in / got out.
  void DriverIn();
  void DriverExit();
  // The remote-call targets.
  void SetGender(std::string param);
  void driverExitRPC();

  // Owner side: whether the driver sits in the car (from its start until DriverExit, again after DriverIn).
  bool driverIn() const { return driverIn_; }

  void onStart() override;
  void onPlayerEntered(const quelmo::net::RoomPlayer& player) override;

 private:
  void sendGender(quelmo::net::CallTarget target);
  bool driverIn_ = false;
};
