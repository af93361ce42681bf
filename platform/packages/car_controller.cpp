/*
 * Feeds a wheeled vehicle with driver input and handles the driver getting in and out. readInput
 * passes the axes on only while the car is controllable and its driver is inside; otherwise it
 * holds the handbrake. toggleDriverOut changes both flags and the tag before it sends its
 * messages, so receivers find the car already in its new state.
 */
#include "platform/packages/car_controller.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/storage/storage_system.h"
#include "platform/ui/gui.h"

namespace quelmo::packages {

DriverInput readDriverAxes(Engine& engine) {
  Input& in = inputOf(engine);
  DriverInput d;
  // Pedals drop the negative half of their axes, while steering keeps both signs.
  d.throttle = std::clamp(in.getAxisRaw(kThrottleAxis), 0.0f, 1.0f);
  d.brake = std::clamp(in.getAxisRaw(kBrakeAxis), 0.0f, 1.0f);
  d.steer = std::clamp(in.getAxis(kSteerAxis), -1.0f, 1.0f);
  d.handbrake = in.getAxisRaw(kHandbrakeAxis) > 0.5f;
  d.boost = in.getAxisRaw(kBoostAxis) > 0.5f;
  return d;
}

void CarController::reflect(TypeBuilder<CarController>& t) {
  t.inherit<WheeledVehicle>();
  t.field("canControl", &CarController::canControl);
  t.field("driverOut", &CarController::driverOut);
  t.field("repairNow", &CarController::repairNow);
  t.op("MobileExit", &CarController::MobileExit);
  t.op("SetControllable", &CarController::SetControllable);
}

void CarController::onCreate() {
  WheeledVehicle::onCreate();
  // Set after the base class has run, so a value from content does not survive creation.
  driverOut = false;
  preferencesOf(engine()).setString("State", "notpass");
  std::vector<std::string> problems;
  applyHandling(loadPreset(globalHandlingPreset(engine()), engine().config().contentDir, problems));
  // Problems with the preset are only logged; creation carries on with what loadPreset returned.
  for (const auto& p : problems) log().error(object().name() + ": " + p);
}

DriverInput CarController::readInput() {
  if (!canControl || driverOut) {
    // Parked: on its brakes.
    DriverInput parked;
    parked.handbrake = true;
    return parked;
  }
  return readDriverAxes(engine());
}

bool CarController::toggleDriverOut(bool fromKey) {
  // The chat blocks only the key, since typing an E must not open the door; the passenger test
  // below holds for the touch button too.
  if (fromKey && ui::Gui::chatOpen()) return false;
  if (preferencesOf(engine()).getString("State") == "passenger") return false;
  driverOut = !driverOut;
  SceneObject* manager = find("DVMCanvas Vantro");
  if (driverOut) {
    canControl = false;
    object().setTag("stopped");
    if (manager) manager->sendMessage("SpawnThirdPerson", {}, Receiver::NotRequired);
    object().sendMessage("DriverExit", {}, Receiver::NotRequired);
  } else {
    canControl = true;
    object().setTag("Player");
    if (manager) manager->sendMessage("DeleteThirdPerson", {}, Receiver::NotRequired);
    object().sendMessage("DriverIn", {}, Receiver::NotRequired);
  }
  return true;
}

void CarController::MobileExit() {
  toggleDriverOut(false);
}

void CarController::onFrame() {
  WheeledVehicle::onFrame();
  if (repairNow) {
    // Cleared before the repair, so one request gives one repair.
    repairNow = false;
    repair();
  }
  // driverOut is tested as well because getting out clears canControl; without it the key could
  // not bring the driver back.
  if ((canControl || driverOut) && simulated() && inputOf(engine()).getKeyDown("E")) toggleDriverOut(true);
}

}  // namespace quelmo::packages
