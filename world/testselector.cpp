/*
 * Passes a button press on to the spawn manager, with `once` as the lock: the press that makes it
 * 1 gets through, later ones return early, and unlock sets it back to 0.
 */
#include "world/testselector.h"

#include <stdexcept>

#include "platform/core/type_registry.h"
#include "world/DVM_VantroDemo.h"

void testselector::reflect(quelmo::TypeBuilder<testselector>& t) {
  t.field("canva", &testselector::canva);
  t.field("once", &testselector::once);
  t.op<&testselector::testSel>("testSel");
}

void testselector::testSel() {
  once += 1;
  log().info("testselector");
  if (once >= 2) return;
  // Started before the lookup, so the reset is already scheduled if a missing manager throws.
  startRoutine(unlock());
  auto* manager = canva->getComponent<DVM_VantroDemo>();
  if (!manager) throw std::runtime_error("testselector: " + canva->name() + " carries no DVM_VantroDemo");
  manager->KickFromCar();
}

quelmo::Routine testselector::unlock() {
  co_await quelmo::wait(kLockSeconds);
  once = 0;
}
