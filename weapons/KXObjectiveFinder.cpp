/*
 * Steers a projectile towards a target until it touches something or its time runs out. onStart
 * settles currentTarget and schedules lifeEnds, onPhysicsStep turns and moves the object, and
 * onContact deals the damage and sets hit_, which onFrame answers with the removal.
 */
#include "weapons/KXObjectiveFinder.h"

#include "platform/core/engine.h"

using namespace quelmo;

void KXObjectiveFinder::reflect(TypeBuilder<KXObjectiveFinder>& t) {
  t.field("explosionOnHit", &KXObjectiveFinder::explosionOnHit);
  t.field("explosionSound", &KXObjectiveFinder::explosionSound);
  t.field("targetTag", &KXObjectiveFinder::targetTag);
  t.field("target", &KXObjectiveFinder::target);
  t.field("lifeTime", &KXObjectiveFinder::lifeTime);
  t.field("speed", &KXObjectiveFinder::speed);
  t.field("rotationSpeed", &KXObjectiveFinder::rotationSpeed);
  t.field("damageOnHit", &KXObjectiveFinder::damageOnHit);
  t.op("lifeEnds", &KXObjectiveFinder::lifeEnds);
}

void KXObjectiveFinder::onStart() {
  // The string has to match the operation name registered in reflect.
  invoke("lifeEnds", lifeTime);
  if (!targetTag.empty()) {
    // A non-empty tag wins over target and overwrites it, so whoever sets target directly must
    // clear the tag first.
    target = Ref<SceneObject>(engine().findWithTag(targetTag));
    currentTarget = target;
  } else if (target) {
    currentTarget = target;
  }
}

void KXObjectiveFinder::onPhysicsStep() {
  const float step = deltaTime();
  if (SceneObject* t = currentTarget.get()) {
    const Vec3 toTarget = t->transform().position() - transform().position();
    if (glm::length(toTarget) > kNoTurnDistance)
      transform().setRotation(slerp(transform().rotation(), lookRotation(toTarget), rotationSpeed * step));
  }
  // Uses the heading just set, so a turn takes effect in the same step.
  transform().setPosition(transform().position() + transform().forward() * (speed * step));
}

void KXObjectiveFinder::onContact(const ContactInfo& contact) {
  const Vec3 here = transform().position();
  if (explosionOnHit) engine().instantiate(*explosionOnHit, here, kQuatIdentity);
  if (explosionSound) engine().instantiate(*explosionSound, here, kQuatIdentity);
  if (Component* collider = contact.otherCollider.get())
    collider->object().sendMessage("ApplyDamage", Value(damageOnHit), Receiver::NotRequired);
  hit_ = true;
}

void KXObjectiveFinder::onFrame() {
  if (hit_) destroy(object());
}

void KXObjectiveFinder::lifeEnds() {
  if (explosionOnHit) engine().instantiate(*explosionOnHit, transform().position(), kQuatIdentity);
  destroy(object());
}
