#pragma once

// The test track's driver's seat: spawns one vehicle template at a time (a car or motorbike) and hands
// it the controls and the car camera. Tab takes the next vehicle, Backspace the one before, R repairs,
// P steps through the handling presets (the vehicle is made again so that it takes the new one). Each
// key is an operation too, for touch buttons and scripts.
//   {"type": "VehicleTestDrive", "fields": {"vehicles": ["VantroVehicles/CarSports", ...],
//    "carCamera": {"ref": "Camera"}, "spawnPoint": {"ref": "Start"}}}

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/packages/car_camera.h"

namespace quelmo::packages {

class WheeledVehicle;

class VehicleTestDrive : public Behaviour {
 public:
  static constexpr const char* kTypeName = "VehicleTestDrive";
  static void reflect(TypeBuilder<VehicleTestDrive>& t);

  std::vector<std::string> vehicles;  // template paths
  Ref<CarCamera> carCamera;
  Ref<SceneObject> spawnPoint;
  int32_t current = 0;
  bool showHelp = true;

  void Next();
  void Previous();
  void Select(int32_t index);
  void RepairCurrent();
  void NextPreset();

  SceneObject* vehicleObject() const { return vehicle_.get(); }
  WheeledVehicle* vehicle() const;

  void onStart() override;
  void onFrame() override;
  void onGui() override;

 private:
  void spawn(bool atSpawnPoint);
  Ref<SceneObject> vehicle_;
};

}  // namespace quelmo::packages
