/*
 * Runs a single routine from onStart that waits one second and then adjusts the helicopter once.
 * Ownership is read after that wait, so the answer at that moment decides whether the body is
 * changed.
 */
#include "helicopter/Costyl.h"

#include "helicopter/KXHelicopterScript.h"
#include "helicopter/heli_network.h"
#include "platform/physics/rigidbody.h"

#include <stdexcept>

namespace TarnHeliproject {

using namespace quelmo;

void Costyl::reflect(TypeBuilder<Costyl>& t) {
  t.field("kxhScript", &Costyl::kxhScript);
}

void Costyl::onStart() {
  startRoutine(fixUp());
}

Routine Costyl::fixUp() {
  co_await wait(1.0);
  kxhScript->setEnabled(true);
  if (!ownedLocally(object())) {
    object().setTag("remote");
    auto* body = object().getComponent<physics::Rigidbody>();
    // By this point the flight behaviour is on and the tag is set; both stay when this throws.
    if (!body) throw std::runtime_error("Costyl: " + object().path() + " has no Rigidbody to make kinematic");
    body->useGravity = false;
    body->isKinematic = true;
    body->applySettings();
  }
}

}  // namespace TarnHeliproject
