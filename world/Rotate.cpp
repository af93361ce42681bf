/*
 * Turns by deltaTime degrees each frame, so a full circle takes 360 seconds.
 */
#include "world/Rotate.h"

#include "platform/core/type_registry.h"

void Rotate::onFrame() {
  transform().rotate(quelmo::kVecUp, -deltaTime(), quelmo::Space::World);
}
