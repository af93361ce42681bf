/*
 * Moves its object at a steady speed, scaling each physics step by its duration so that the step
 * rate does not change it.
 */
#include "world/airplane.h"

#include "platform/core/type_registry.h"

void airplane::reflect(quelmo::TypeBuilder<airplane>& t) {
  t.field("movementSpeed", &airplane::movementSpeed);
}

void airplane::onPhysicsStep() {
  quelmo::Transform& t = transform();
  t.setPosition(t.position() - t.forward() * deltaTime() * movementSpeed);
}
