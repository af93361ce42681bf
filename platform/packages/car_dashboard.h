#pragma once

// The car dashboard canvas of the vehicle package. So far only what the lobby needs: the flag that
// tells the dashboard the vehicle selector is open (the dashboard then keeps its own controls out of
// the way). The car issue grows it.

#include "platform/core/behaviour.h"

namespace quelmo::packages {

class CarDashboard : public Behaviour {
 public:
  static constexpr const char* kTypeName = "CarDashboard";
  static void reflect(TypeBuilder<CarDashboard>& t);

  bool selectorActive = false;
};

}  // namespace quelmo::packages
