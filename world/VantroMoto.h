#pragma once

// On the motorbike templates: when it starts, hands the bike's controls (its active-control flag) to the
// peer that owns the motorbike, which is how the spawn manager knows the local player's own bike.

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/packages/bike_controller.h"

class VantroMoto : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "VantroMoto";
  static void reflect(quelmo::TypeBuilder<VantroMoto>& t);

  quelmo::Ref<quelmo::packages::BikeController> bike;  // taken from its own object when it starts

  void onStart() override;
};
