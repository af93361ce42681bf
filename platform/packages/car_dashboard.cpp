#include "platform/packages/car_dashboard.h"

#include "platform/core/type_registry.h"

namespace quelmo::packages {

void CarDashboard::reflect(TypeBuilder<CarDashboard>& t) {
  t.field("selectorActive", &CarDashboard::selectorActive);
}

}  // namespace quelmo::packages
