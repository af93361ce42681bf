/*
 * Two opposite operations keep the chat panel's active state and the dashboard's selectorActive
 * flag inverse to each other.
 */
#include "lobby/ChatOff.h"

#include "platform/core/type_registry.h"

#include <stdexcept>

#include "platform/packages/car_dashboard.h"

namespace {
quelmo::packages::CarDashboard& dashboardOn(quelmo::SceneObject& o) {
  auto* d = o.getComponent<quelmo::packages::CarDashboard>();
  // Throwing with the object's name points to the wrongly set rccanva reference instead of failing
  // on a null pointer.
  if (!d) throw std::runtime_error("ChatOff: " + o.name() + " carries no CarDashboard");
  return *d;
}
}  // namespace

void ChatOff::reflect(quelmo::TypeBuilder<ChatOff>& t) {
  t.field("rccanva", &ChatOff::rccanva);
  t.field("chat", &ChatOff::chat);
  t.op("chatOff", &ChatOff::chatOff);
  t.op("chatOn", &ChatOff::chatOn);
}

void ChatOff::chatOff() {
  chat->setActive(false);
  dashboardOn(*rccanva).selectorActive = true;
}

void ChatOff::chatOn() {
  chat->setActive(true);
  dashboardOn(*rccanva).selectorActive = false;
}
