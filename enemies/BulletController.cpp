/*
 * Runs a shell from its start to its bursts. onStart settles the damage, the lifetime and the
 * optional fuse; after that the physics step, the fuse and contacts act on the shell
 * independently. Only a seeking shell is steered here and removed by its burst or contact. Whoever
 * creates a shell has to fill in its fields before onStart, because the trail and the fuse are
 * decided there once.
 */
#include "enemies/BulletController.h"

#include "common/KXCommonStaticData.h"
#include "enemies/ExplosionOnAir.h"
#include "enemies/template_field.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace TarnFlakFramework {

using namespace quelmo;
using quelmo::enemies::required;
using tarn::utility::KXCommonStaticData;

void BulletController::reflect(TypeBuilder<BulletController>& t) {
  t.field("shootType", &BulletController::shootType);
  t.field("shootTypeTimedSeconds", &BulletController::shootTypeTimedSeconds);
  t.field("explosionOnHit", &BulletController::explosionOnHit);
  t.field("explosionOnTimed", &BulletController::explosionOnTimed);
  t.field("explosionSound", &BulletController::explosionSound);
  t.field("damageToApplyOnHit", &BulletController::damageToApplyOnHit);
  t.field("autoFindTarget", &BulletController::autoFindTarget);
  t.field("isEnemyBullet", &BulletController::isEnemyBullet);
  t.field("targetToHit", &BulletController::targetToHit);
  t.field("explodeLite", &BulletController::explodeLite);
  t.op("executeTimedExplosion", &BulletController::executeTimedExplosion);
  t.op("autoExplode", &BulletController::autoExplode);
}

void BulletController::onStart() {
  if (!autoFindTarget) {
    // The template carries the trail; a shell that does not seek must have it.
    SceneObject* trail = object().findChild("Trail Left");
    if (!trail)
      throw std::runtime_error(object().path() +
                               ": a shell that does not seek needs its child \"Trail Left\"");
    trail->setActive(false);
  }
  damageToApplyOnHit = KXCommonStaticData::playerBulletDamageToApplyOnHit();
  destroy(object(), kLifeSeconds);
  // Armed by name, so that onPhysicsStep can cancel it with the same string.
  if (shootType == ShootType::timed) invoke("executeTimedExplosion", shootTypeTimedSeconds);
}

void BulletController::onPhysicsStep() {
  if (!autoFindTarget) return;
  SceneObject* target = targetToHit.get();
  if (!target) return;
  Transform& t = transform();
  const Vec3 aim = target->transform().position();
  const float step = engine().deltaTime();
  Quat facing = slerp(t.rotation(), lookRotation(aim - t.position()), targetFinderRoketRotationSpeed * step);
  t.setPositionAndRotation(t.position() + facing * kVecForward * (targetFinderRoketmoveSpeed * step), facing);
  // Measured after the move. At 0.02 s a step covers 4 units, so, launch velocity aside, a target
  // 54 units ahead is at 50 after this step, which is not yet less than 50, and the burst comes
  // one step later.
  if (KXCommonStaticData::getDistance(aim, t.position(), true) < kProximity) {
    // The fuse would leave a burst of its own, so it is disarmed first.
    cancelInvoke("executeTimedExplosion");
    autoExplode();
  }
}

void BulletController::autoExplode() {
  const Vec3 here = transform().position();
  SceneObject& burst = engine().instantiate(required(explosionOnTimed, *this, "explosionOnTimed"), here,
                                            kQuatIdentity, nullptr, [](SceneObject& o) {
                                              // Set during creation because
                                              // ExplosionOnAir::onStart reads the flag once to
                                              // choose whom to hurt; a later change would have no
                                              // effect.
                                              if (auto* air = o.getComponent<ExplosionOnAir>())
                                                air->explosionToPlayer = true;
                                            });
  // A one-shot sound takes this name when it starts and keeps it until it is removed, so shells
  // bursting close together share one sound. Looping sounds are named otherwise and do not
  // suppress it.
  if (!find("SoundRunTime"))
    KXCommonStaticData::executeRunTimeSound(
        engine().resources().require<audio::AudioClipResource>(kExplosionClip), here);
  destroy(burst, kEffectSeconds);
  destroy(object());
}

// Unlike autoExplode, this leaves the burst's explosionToPlayer as its template has it.
void BulletController::executeTimedExplosion() {
  if (auto* source = object().getComponent<audio::AudioSource>()) source->playOneShot(explosionSound);
  const Vec3 here = transform().position();
  SceneObject& burst =
      explodeLite
          ? engine().instantiate(kLightBurst, here, kQuatIdentity)
          : engine().instantiate(required(explosionOnTimed, *this, "explosionOnTimed"), here, kQuatIdentity);
  destroy(burst, kEffectSeconds);
}

void BulletController::onContact(const ContactInfo& contact) {
  Component* other = contact.otherCollider.get();
  if (!other) return;
  SceneObject& hit = other->object();
  const Vec3 here = transform().position();
  if (autoFindTarget) {
    if (hit.name().find("Bullet") != std::string::npos) return;
    destroy(engine().instantiate(required(explosionOnHit, *this, "explosionOnHit"), here, kQuatIdentity),
            kEffectSeconds);
    destroy(object());
    return;
  }
  destroy(engine().instantiate(required(explosionOnHit, *this, "explosionOnHit"), here, kQuatIdentity),
          kEffectSeconds);
  if (auto* source = object().getComponent<audio::AudioSource>()) source->playOneShot(explosionSound);
  if (hit.compareTag("enemy")) {
    // The tag is checked on the object that was hit, but the message goes to the topmost parent,
    // so a tagged part passes its damage to the whole vehicle or building it belongs to.
    SceneObject* root = &hit;
    while (root->parent()) root = root->parent();
    root->sendMessage("applyDamage", Value(damageToApplyOnHit), Receiver::NotRequired);
  }
}

}  // namespace TarnFlakFramework
