#pragma once

// The car dashboard canvas of the vehicle package: speedometer, rev counter, gear and damage of the
// vehicle the car camera follows, drawn with the immediate-mode interface in the bottom right corner.
// `selectorActive` tells it the vehicle selector (or the lobby) is open: it then keeps out of the way
// and draws nothing. With no `carCamera` set it takes the first CarCamera of the scene that follows a
// car or bike.

#include <string>

#include "platform/core/behaviour.h"

namespace quelmo::packages {

class CarCamera;
class WheeledVehicle;

class CarDashboard : public Behaviour {
 public:
  static constexpr const char* kTypeName = "CarDashboard";
  static void reflect(TypeBuilder<CarDashboard>& t);

  bool selectorActive = false;
  Ref<CarCamera> carCamera;
  float scale = 1.0f;  // size of the panel

  // The vehicle shown, or null.
  WheeledVehicle* shownVehicle() const;
  // The gear as shown: "R", "N" or the forward gear's number.
  static std::string gearText(int gear);

  void onGui() override;
};

}  // namespace quelmo::packages
