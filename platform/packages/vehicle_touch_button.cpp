/*
 * Routes press, release and disable through set(), so a button disabled while held puts its axis
 * back to 0 instead of leaving it stuck.
 */
#include "platform/packages/vehicle_touch_button.h"

#include "platform/core/type_registry.h"
#include "platform/input/input.h"

namespace quelmo::packages {

void VehicleTouchButton::reflect(TypeBuilder<VehicleTouchButton>& t) {
  t.field("axis", &VehicleTouchButton::axis);
  t.field("value", &VehicleTouchButton::value);
}

void VehicleTouchButton::set(bool on) {
  // Writes the axis only when the held state changes.
  if (held_ == on || axis.empty()) return;
  held_ = on;
  inputOf(engine()).setVirtualAxis(axis, on ? value : 0.0f);
}

void VehicleTouchButton::onPointerDown(const PointerEvent&) {
  set(true);
}
void VehicleTouchButton::onPointerUp(const PointerEvent&) {
  set(false);
}
void VehicleTouchButton::onDisable() {
  set(false);
}

}  // namespace quelmo::packages
