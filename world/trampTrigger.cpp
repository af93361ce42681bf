/*
 * Hides `Tramp` on entry and restores it from a routine: with entries at 0 s and 1.5 s it is back
 * at 2 s.
 */
#include "world/trampTrigger.h"

#include "platform/core/type_registry.h"

void trampTrigger::reflect(quelmo::TypeBuilder<trampTrigger>& t) {
  t.field("Tramp", &trampTrigger::Tramp);
}

void trampTrigger::onTriggerEnter(quelmo::Component&) {
  Tramp->setActive(false);
  startRoutine(returnBack());
}

quelmo::Routine trampTrigger::returnBack() {
  co_await quelmo::wait(kGoneSeconds);
  Tramp->setActive(true);
}
