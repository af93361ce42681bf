#pragma once

// An on-screen pedal or steering button: while a finger (or the mouse) holds the widget it sits on, the
// named virtual axis reads `value`; letting go sets it back to 0. The vehicles read the same axes as
// the keys, so touch drives exactly like the keyboard.
//   {"type": "VehicleTouchButton", "fields": {"axis": "VehicleThrottle", "value": 1}}

#include <string>

#include "platform/core/behaviour.h"

namespace quelmo::packages {

class VehicleTouchButton : public Behaviour {
 public:
  static constexpr const char* kTypeName = "VehicleTouchButton";
  static void reflect(TypeBuilder<VehicleTouchButton>& t);

  std::string axis;
  float value = 1.0f;

  bool held() const { return held_; }

  void onPointerDown(const PointerEvent&) override;
  void onPointerUp(const PointerEvent&) override;
  void onDisable() override;

 private:
  void set(bool on);
  bool held_ = false;
};

}  // namespace quelmo::packages
