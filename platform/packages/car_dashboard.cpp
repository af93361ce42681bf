#include "platform/packages/car_dashboard.h"

namespace quelmo::packages {

void CarDashboard::reflect(TypeBuilder<CarDashboard>& t) {
  t.field("selectorActive", &CarDashboard::selectorActive);
}

}  // namespace quelmo::packages
