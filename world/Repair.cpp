/*
 * On a click, walks the scene's car controllers and sets repairNow on those with canControl,
 * leaving the others untouched.
 */
#include "world/Repair.h"

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/packages/car_controller.h"

void Repair::reflect(quelmo::TypeBuilder<Repair>& t) {
  t.op("repairMine", &Repair::repairMine);
}

void Repair::repairMine() {
  for (quelmo::packages::CarController* car : engine().findObjectsOfType<quelmo::packages::CarController>()) {
    if (car->canControl) car->repairNow = true;
  }
}
