#include "platform/packages/packages.h"

#include "platform/packages/car_dashboard.h"
#include "platform/packages/mouse_look.h"
#include "platform/packages/sky_controller.h"

namespace quelmo::packages {

void registerTypes(TypeRegistry& registry) {
  registry.add<MouseLook>();
  registry.add<SkyController>();
  registry.add<CarDashboard>();
}

}  // namespace quelmo::packages
