/*
 * Both handlers keep no state of their own: a contact from an object not tagged "missile" goes
 * straight up the hierarchy as a new flag value.
 */
#include "helicopter/KXTrigerCheckOnFly.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXTrigerCheckOnFly::onTriggerEnter(Component& other) {
  if (other.object().compareTag("missile")) return;
  object().sendMessageUpwards("isFlying", Value(false), Receiver::Required);
}

void KXTrigerCheckOnFly::onTriggerExit(Component& other) {
  if (other.object().compareTag("missile")) return;
  object().sendMessageUpwards("isFlying", Value(true), Receiver::Required);
}

}  // namespace TarnHeliproject
