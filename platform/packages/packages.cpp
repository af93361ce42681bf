/*
 * Adds the packages' component types to the given registry, one call per type. A new component
 * class needs its own line in registerTypes and its header among the includes, as nothing here
 * finds types by itself.
 */
#include "platform/packages/packages.h"

#include "platform/packages/bike_controller.h"
#include "platform/packages/car_camera.h"
#include "platform/packages/car_controller.h"
#include "platform/packages/car_dashboard.h"
#include "platform/packages/mouse_look.h"
#include "platform/packages/sky_controller.h"
#include "platform/packages/vehicle_test_drive.h"
#include "platform/packages/vehicle_touch_button.h"

namespace quelmo::packages {

void registerTypes(TypeRegistry& registry) {
  registry.add<MouseLook>();
  registry.add<SkyController>();
  registry.add<CarDashboard>();
  registry.add<CarController>();
  registry.add<BikeController>();
  registry.add<CarCamera>();
  registry.add<VehicleTouchButton>();
  registry.add<VehicleTestDrive>();
}

}  // namespace quelmo::packages
