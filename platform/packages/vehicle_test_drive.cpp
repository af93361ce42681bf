/*
 * Lets the player step through a list of vehicles, replacing the spawned one each time. The keys
 * and the registered operations for changing vehicle go through Select, and NextPreset changes the
 * handling; both end in spawn, which destroys the old vehicle, instantiates the current one, gives
 * it the controls and points the camera at it. The help panel shows the same index, object and
 * preset.
 */
#include "platform/packages/vehicle_test_drive.h"

#include <cstdio>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/packages/bike_controller.h"
#include "platform/packages/car_controller.h"
#include "platform/packages/handling.h"
#include "platform/ui/gui_system.h"

namespace quelmo::packages {

void VehicleTestDrive::reflect(TypeBuilder<VehicleTestDrive>& t) {
  t.field("vehicles", &VehicleTestDrive::vehicles);
  t.field("carCamera", &VehicleTestDrive::carCamera);
  t.field("spawnPoint", &VehicleTestDrive::spawnPoint);
  t.field("current", &VehicleTestDrive::current);
  t.field("showHelp", &VehicleTestDrive::showHelp);
  t.op("Next", &VehicleTestDrive::Next);
  t.op("Previous", &VehicleTestDrive::Previous);
  t.op("Select", &VehicleTestDrive::Select);
  t.op("RepairCurrent", &VehicleTestDrive::RepairCurrent);
  t.op("NextPreset", &VehicleTestDrive::NextPreset);
}

// Null when vehicle_ refers to no object or the object has no WheeledVehicle, so callers must test
// the result.
WheeledVehicle* VehicleTestDrive::vehicle() const {
  SceneObject* o = vehicle_.get();
  return o ? o->getComponent<WheeledVehicle>() : nullptr;
}

void VehicleTestDrive::onStart() {
  spawn(true);
}

void VehicleTestDrive::Select(int32_t index) {
  if (vehicles.empty()) return;
  const int32_t n = static_cast<int32_t>(vehicles.size());
  // The remainder keeps the sign of `index`, so adding n and reducing again wraps both ways: with
  // 4 vehicles -1 gives 3 and 4 gives 0. The empty list must be turned away first, as n would be
  // 0.
  current = ((index % n) + n) % n;
  spawn(false);
}

void VehicleTestDrive::Next() {
  Select(current + 1);
}

void VehicleTestDrive::Previous() {
  Select(current - 1);
}

void VehicleTestDrive::RepairCurrent() {
  if (WheeledVehicle* v = vehicle()) v->repair();
}

void VehicleTestDrive::NextPreset() {
  // Set before spawning, because a car reads the preset when it is created. After 5 it goes back
  // to 0.
  setGlobalHandlingPreset(engine(), (globalHandlingPreset(engine()) + 1) % 6);
  spawn(false);
}

void VehicleTestDrive::spawn(bool atSpawnPoint) {
  if (vehicles.empty()) return;
  // `current` is also a content field and may hold any number, so it is clamped before it indexes
  // the list.
  current = std::clamp(current, 0, static_cast<int32_t>(vehicles.size()) - 1);
  // Without a spawn point this object's own place is used.
  Vec3 position = spawnPoint ? spawnPoint->transform().position() : transform().position();
  Quat rotation = spawnPoint ? spawnPoint->transform().rotation() : transform().rotation();
  if (SceneObject* old = vehicle_.get()) {
    // A swap takes over the old vehicle's place, raised by 0.6, so its transform must be read
    // before it is destroyed. Only the horizontal part of its forward direction is kept, which
    // sets an overturned vehicle upright again. If it points almost straight up or down no heading
    // is left, and the identity rotation stands in.
    if (!atSpawnPoint) {
      position = old->transform().position() + Vec3(0, 0.6f, 0);
      Vec3 fwd = projectOnPlane(old->transform().forward(), kVecUp);
      rotation = sqrMagnitude(fwd) > 1e-4f ? lookRotation(fwd, kVecUp) : kQuatIdentity;
    }
    engine().destroy(*old);
  }
  SceneObject& o = engine().instantiate(vehicles[static_cast<std::size_t>(current)], position, rotation);
  // Must come before the camera call below, which passes vehicle_ on.
  vehicle_ = Ref<SceneObject>(&o);
  // Cars and bikes have different control switches; the one whose controller is present is turned
  // on.
  if (auto* car = o.getComponent<CarController>()) car->canControl = true;
  if (auto* bike = o.getComponent<BikeController>()) bike->activeControl = true;
  if (CarCamera* cam = carCamera.get()) cam->SetPlayerCar(vehicle_);
  log().info("test drive: " + o.name());
}

void VehicleTestDrive::onFrame() {
  Input& in = inputOf(engine());
  // The keys are tested independently, so Tab and Backspace in the same frame spawn twice and end
  // on the vehicle they started from.
  if (in.getKeyDown("Tab")) Next();
  if (in.getKeyDown("Backspace")) Previous();
  if (in.getKeyDown("R")) RepairCurrent();
  if (in.getKeyDown("P")) NextPreset();
}

void VehicleTestDrive::onGui() {
  if (!showHelp) return;
  ui::Gui& gui = ui::GuiSystem::of(engine()).immediate();
  char text[160];
  SceneObject* o = vehicle_.get();
  // A long vehicle name is cut to fit the buffer. The index is shown counting from 1.
  std::snprintf(text, sizeof text, "%d/%d %s   handling: %s", current + 1, static_cast<int>(vehicles.size()),
                o ? o->name().c_str() : "-", presetName(globalHandlingPreset(engine())));
  // With touch the key list is left out, so the box shrinks from 58 to 34 to hold a single line.
  gui.box({12, 12, 760, engine().touch() ? 34.0f : 58.0f});
  gui.label({22, 16, 740, 24}, text);
  if (!engine().touch()) {
    gui.label({22, 38, 740, 24},
              "Tab / Backspace: vehicle   R: repair   P: handling   E: driver out   Shift: boost, wheelie");
  }
}

}  // namespace quelmo::packages
