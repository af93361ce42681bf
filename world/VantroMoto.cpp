/*
 * Looks up the BikeController on its own object at start, replacing any `bike` set in content, and
 * throws with the object's name when there is none.
 */
#include "world/VantroMoto.h"

#include <stdexcept>

#include "platform/core/type_registry.h"

void VantroMoto::reflect(quelmo::TypeBuilder<VantroMoto>& t) {
  t.field("bike", &VantroMoto::bike);
}

void VantroMoto::onStart() {
  auto* controller = object().getComponent<quelmo::packages::BikeController>();
  if (!controller) throw std::runtime_error("VantroMoto: " + object().name() + " carries no BikeController");
  bike = quelmo::Ref<quelmo::packages::BikeController>(controller);
  controller->activeControl = isMine();
}
