/*
 * Decides which contacts are hard enough to destroy the helicopter and runs the wreck once.
 * onContact filters and measures; wreck can also be called directly, so it checks the desroying
 * flag itself.
 */
#include "helicopter/KXHeliDamageControl.h"

#include "helicopter/flight_model.h"
#include "helicopter/heli_network.h"
#include "platform/core/engine.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXHeliDamageControl::reflect(TypeBuilder<KXHeliDamageControl>& t) {
  t.field("collisionFactor", &KXHeliDamageControl::collisionFactor);
  t.field("selfExplosion", &KXHeliDamageControl::selfExplosion);
  t.field("explSound", &KXHeliDamageControl::explSound);
  t.field("desroying", &KXHeliDamageControl::desroying);
}

void KXHeliDamageControl::onContact(const ContactInfo& contact) {
  Component* other = contact.otherCollider.get();
  if ((other && other->object().compareTag("missile")) || desroying) return;
  const float impact = glm::length(contact.relativeVelocity);
  log().info("collision : " + flight::floatText(impact));
  // A speed exactly equal to collisionFactor does no harm; with the default, 1.0 passes and 1.1
  // wrecks.
  if (!(impact > collisionFactor)) return;
  ContactPoint first = contact.points.empty() ? ContactPoint{} : contact.points.front();
  wreck(first.point, first.normal);
}

void KXHeliDamageControl::wreck(Vec3 point, Vec3 normal) {
  if (desroying) return;
  // Set before the message and the new objects, so a further call made during them returns at
  // once.
  desroying = true;
  object().sendMessage("changeCameraBeforeDIE", Value(), Receiver::NotRequired);
  if (explSound) engine().instantiate(*explSound, transform().position(), kQuatIdentity);
  // Two units out along the normal; a zero normal puts the explosion at the point itself.
  if (selfExplosion) engine().instantiate(*selfExplosion, point + 2.0f * normal, kQuatIdentity);
  startRoutine(removeWreck());
}

Routine KXHeliDamageControl::removeWreck() {
  co_await wait(kWreckSeconds);
  removeEverywhere(object());
}

}  // namespace TarnHeliproject
