#pragma once

// The car: a WheeledVehicle driven from the keyboard (W/S or Up/Down throttle and brake, A/D or
// Left/Right steering, Space handbrake, Left Shift boost where the handling preset has one) and from
// touch (the same virtual axes, fed by on-screen pedals and buttons), with what the shared world needs:
//   canControl  the controllable flag: only a controllable car reads input (a car without a driver
//               stands on its brakes);
//   driverOut   the driver-out flag, false when the car is created; key E toggles it on the local
//               player's car (the controllable one, or the one its driver left), ignored while the chat
//               is open or while the preference "State" reads "passenger"; MobileExit toggles it without
//               the key. Getting out clears canControl, tags the car "stopped", sends SpawnThirdPerson to
//               the object "DVMCanvas Vantro" and DriverExit to this car's object; getting back in sets
//               canControl, tags it "Player", sends DeleteThirdPerson and DriverIn the same way. Both are
//               named messages, so the package needs none of the game's code;
//   repairNow   the repair request: the next frame restores the damage and puts the car upright, then
//               clears it (the operation Repair does it at once).
// A car controller writes "State" = "notpass" to the preferences when it is created. The global handling
// preset (handling.h) is applied when the car is created.

#include "platform/packages/wheeled_vehicle.h"

namespace quelmo::packages {

// Names of the virtual axes the vehicles read (content/input.json defines their keys; touch controls
// feed them through Input::setVirtualAxis).
inline constexpr const char* kThrottleAxis = "VehicleThrottle";
inline constexpr const char* kBrakeAxis = "VehicleBrake";
inline constexpr const char* kSteerAxis = "VehicleSteer";
inline constexpr const char* kHandbrakeAxis = "VehicleHandbrake";
inline constexpr const char* kBoostAxis = "VehicleBoost";

// The driver's pedals and steering from the named axes (keys and virtual sources together).
DriverInput readDriverAxes(Engine& engine);

class CarController : public WheeledVehicle {
 public:
  static constexpr const char* kTypeName = "CarController";
  static void reflect(TypeBuilder<CarController>& t);

  // --- flags (see above) ---
  bool canControl = false;
  bool driverOut = false;
  bool repairNow = false;

  // The driver-out toggle without the key test (the touch exit button).
  void MobileExit();
  void SetControllable(bool on) { canControl = on; }
  // Key E's toggle with its gates; true when it toggled.
  bool toggleDriverOut(bool fromKey);

  void onCreate() override;
  void onFrame() override;

 protected:
  DriverInput readInput() override;
};

}  // namespace quelmo::packages
