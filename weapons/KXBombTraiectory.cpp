/*
 * Carries a dropped bomb from its start to its blast: the start books a timed removal, physics
 * steps push it, and contacts create effects. No contact is remembered, so each further touch runs
 * the whole handler again.
 */
#include "weapons/KXBombTraiectory.h"

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXBombTraiectory::reflect(TypeBuilder<KXBombTraiectory>& t) {
  t.field("forceForward", &KXBombTraiectory::forceForward);
  t.field("explosion", &KXBombTraiectory::explosion);
  t.field("bigExplosion", &KXBombTraiectory::bigExplosion);
  t.field("smoke", &KXBombTraiectory::smoke);
  t.field("damage", &KXBombTraiectory::damage);
  t.field("objectDestructibleTag", &KXBombTraiectory::objectDestructibleTag);
}

void KXBombTraiectory::onStart() {
  destroy(object(), kLifeSeconds);
}

void KXBombTraiectory::onPhysicsStep() {
  // Upright, the default 100 gives (0, -100, 0); a tilted bomb is also pushed sideways.
  if (auto* body = object().getComponent<physics::Rigidbody>())
    body->addForce(-transform().up() * forceForward);
}

void KXBombTraiectory::onContact(const ContactInfo& contact) {
  if (explosion) engine().instantiate(*explosion, transform().position(), kQuatIdentity);
  SceneObject* hit = contact.otherObject.get();
  if (hit && hit->compareTag(objectDestructibleTag)) {
    // Must come before the destroy below, because the position is read from the object hit.
    if (bigExplosion) engine().instantiate(*bigExplosion, hit->transform().position(), kQuatIdentity);
    destroy(*hit);
  }
  destroy(object(), kAfterContactSeconds);
}

}  // namespace TarnHeliproject
