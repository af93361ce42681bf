/*
 * Runs a gun that picks the nearest object with a given tag, turns towards it and fires volleys of
 * seeking shells. After a short delay startUp arms two timers, one renewing the target and one
 * starting volleys, while the physics step keeps aiming and stores the distance that the volley
 * timer compares with its range. A button click can start a volley too. Both ways draw new shot
 * data in setBulletsData before fire reads it. The end of the file reads one muzzle's shot data
 * from JSON.
 */
#include "enemies/FlakControllerAsEnemy.h"

#include "common/KXCommonStaticData.h"
#include "enemies/nearest_tagged.h"
#include "enemies/template_field.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/rigidbody.h"

namespace TarnFlakFramework {

using namespace quelmo;
using tarn::utility::KXCommonStaticData;

void FlakControllerAsEnemy::reflect(TypeBuilder<FlakControllerAsEnemy>& t) {
  using F = FlakControllerAsEnemy;
  t.field("shootDataContainer", &F::shootDataContainer);
  t.field("projecticleSpawnList", &F::projecticleSpawnList);
  t.field("recoilAniList", &F::recoilAniList);
  t.field("fireParticle", &F::fireParticle);
  t.field("shellEjectPoints", &F::shellEjectPoints);
  t.field("projectile", &F::projectile);
  t.field("cannonsGroup", &F::cannonsGroup);
  t.field("blockGroup", &F::blockGroup);
  t.field("target", &F::target);
  t.field("shootRateSec", &F::shootRateSec);
  t.field("shootSound", &F::shootSound);
  t.field("turretRotationSpeed", &F::turretRotationSpeed);
  t.field("cannonsYRotCalibrationFactor", &F::cannonsYRotCalibrationFactor);
  t.field("tagToShoot", &F::tagToShoot);
  t.field("startShootAtMeter", &F::startShootAtMeter);
  t.field("MinMaxFlaksShootRateSeconds", &F::MinMaxFlaksShootRateSeconds);
  t.field("explosionOnDestroyed", &F::explosionOnDestroyed);
  t.op("ApplyDamage", &F::ApplyDamage);
  t.op("gotButtonClick", &F::gotButtonClick);
  t.op("checkForTarget", &F::checkForTarget);
  t.op("_executeAutoShoot", &F::_executeAutoShoot);
}

void FlakControllerAsEnemy::onStart() {
  startRoutine(startUp());
}

Routine FlakControllerAsEnemy::startUp() {
  co_await wait(0.5);
  // The barrels aim with this offset until setBulletsData draws another for a volley.
  cannonsYRotCalibrationFactor = 2;
  for (auto& a : recoilAniList)
    if (anim::Animator* animator = a.get()) animator->speed = 5;
  if (SceneObject* nearest = GetClosestObject(tagToShoot)) target = Ref<SceneObject>(nearest);
  // Both timers count from here, so the first volley can come about 5.5 s after the start. By then
  // the target found above has let aim() fill in the distance.
  invokeRepeating("checkForTarget", 5, 1);
  invokeRepeating("_executeAutoShoot", 5, 10);
}

SceneObject* FlakControllerAsEnemy::GetClosestObject(const std::string& tag) const {
  return quelmo::enemies::nearestTagged(engine(), tag, transform().position());
}

void FlakControllerAsEnemy::checkForTarget() {
  SceneObject* nearest = GetClosestObject(tagToShoot);
  // A search that finds nothing leaves the present target alone.
  if (!nearest) return;
  if (target.get() != nearest) target = Ref<SceneObject>(nearest);
}

void FlakControllerAsEnemy::onPhysicsStep() {
  if (target.get()) aim();
}

// Splits aiming into a turn of the turret and a tilt of the barrels, both limited to the same
// angle per step.
void FlakControllerAsEnemy::aim() {
  Transform& turret = blockGroup->transform();
  Transform& barrels = cannonsGroup->transform();
  const Vec3 aimAt = target->transform().position();
  const Vec3 base = turret.position();
  distance = quelmo::distance(base, aimAt);
  const Vec3 u = turret.up();
  // h is the target's height along the turret's up axis, and p is the target brought down into the
  // turret's plane. Facing p instead of the target keeps the turret from tilting.
  const float h = dot(u, aimAt - base);
  const Vec3 p = aimAt - h * u;
  const float maxDegrees = turretRotationSpeed * engine().deltaTime();
  turret.setRotation(rotateTowards(turret.rotation(), lookRotation(p - base, transform().up()), maxDegrees));
  // The tilt is built in local space from height and ground distance alone, as the turret already
  // supplies the direction. With the barrels at the turret's base, a target 30 up and 40 away and
  // an offset of 10 give (0, 40, 40), a tilt of 45 degrees.
  const float l = quelmo::distance(barrels.position(), p);
  barrels.setLocalRotation(rotateTowards(
      barrels.localRotation(), lookRotation(Vec3(0, h + cannonsYRotCalibrationFactor, l)), maxDegrees));
}

void FlakControllerAsEnemy::_executeAutoShoot() {
  if (!target.get()) return;
  // Out of range no volley starts, but the next attempt is still scheduled below.
  if (distance < startShootAtMeter) startRoutine(executeAutoShoot());
  // Until there is a target, the return above leaves the 10 s repeat from startUp running. The
  // first call with a target replaces it with a single call after a random delay, drawn anew each
  // time.
  cancelInvoke("_executeAutoShoot");
  invoke("_executeAutoShoot",
         engine().randomFloat(MinMaxFlaksShootRateSeconds.x, MinMaxFlaksShootRateSeconds.y));
}

Routine FlakControllerAsEnemy::executeAutoShoot() {
  setBulletsData();
  co_await nextFrame();
  startRoutine(fire());
}

void FlakControllerAsEnemy::gotButtonClick(Ref<SceneObject> go) {
  SceneObject* button = go.get();
  // canShoot holds back only the button; automatic volleys are paced by their own delay.
  if (!button || button->name() != kFireButton || !canShoot) return;
  setBulletsData();
  startRoutine(fire());
}

void FlakControllerAsEnemy::setBulletsData() {
  // Also changes where the barrels point, since aim() adds this offset to the target's height.
  cannonsYRotCalibrationFactor = static_cast<float>(engine().randomInt(6, 11));
  const float t = engine().randomFloat(1, 4);
  const float s = engine().randomFloat(1000, 5000);
  const int k = engine().randomInt(0, 9);
  // One draw serves every entry, so the shells of a volley share speed and fuse. A shell is direct
  // only when k is 0. The damage in each entry stays as the content set it.
  for (auto& d : shootDataContainer) {
    d.bulletSpeed = s;
    d.shootType = k > 0 ? BulletController::ShootType::timed : BulletController::ShootType::direct;
    d.ifShootTimedExplodeAtSeconds = t;
    d.wantParabolicShoot = false;
  }
}

Routine FlakControllerAsEnemy::fire() {
  canShoot = false;
  if (auto* source = object().getComponent<audio::AudioSource>()) source->playOneShot(shootSound);
  // Muzzle i uses entry i, so 4 muzzles need at least 4 entries; surplus entries are ignored.
  if (shootDataContainer.size() < projecticleSpawnList.size())
    throw std::runtime_error(object().path() + ": shootDataContainer has " +
                             std::to_string(shootDataContainer.size()) + " entries for " +
                             std::to_string(projecticleSpawnList.size()) + " muzzles");
  const Template& shell = quelmo::enemies::required(projectile, *this, "projectile");
  for (size_t i = 0; i < projecticleSpawnList.size(); ++i) {
    const ShootDataContainer& data = shootDataContainer[i];
    Transform& muzzle = projecticleSpawnList[i]->transform();
    // The fields are filled in during creation because BulletController::onStart reads them: a
    // shell not yet marked as seeking would look for its trail, and one not yet marked as timed
    // would get no fuse.
    SceneObject& made =
        engine().instantiate(shell, muzzle.position(), muzzle.rotation(), nullptr, [&](SceneObject& o) {
          BulletController* b = o.getComponent<BulletController>();
          if (!b) return;
          b->shootType = data.shootType;
          b->isEnemyBullet = true;
          b->shootTypeTimedSeconds = data.ifShootTimedExplodeAtSeconds;
          b->damageToApplyOnHit = data.damageToApplyOnHit;
          b->autoFindTarget = true;
          b->targetToHit = target;
        });
    // The callback just skips a projectile without the component; here that becomes an error.
    if (!made.getComponent<BulletController>())
      throw std::runtime_error(object().path() + ": the projectile has no BulletController");
    auto* body = made.getComponent<physics::Rigidbody>();
    if (!body) throw std::runtime_error(object().path() + ": the projectile has no Rigidbody");
    // Both callers run setBulletsData first, which clears this flag, so these shells fly without
    // gravity.
    body->useGravity = data.wantParabolicShoot;
    body->addForce(made.transform().forward() * data.bulletSpeed, physics::ForceMode::Acceleration);
  }
  // The recoil of every barrel and the muzzle flashes, with each volley.
  for (auto& a : recoilAniList)
    if (anim::Animator* animator = a.get()) animator->setTrigger(kRecoilTrigger);
  for (auto& f : fireParticle)
    if (SceneObject* flash = f.get()) flash->sendMessage("Play", Value(), Receiver::NotRequired);
  co_await wait(shootRateSec);
  canShoot = true;
}

void FlakControllerAsEnemy::ApplyDamage(float damage) {
  // Further hits can arrive while the removal is pending; without this check each would leave
  // another explosion.
  if (object().destroyPending()) return;
  totLife -= damage;
  // The limit is 1, not 0: a life of 20.5 hit for 20 leaves 0.5 and destroys the gun. Without an
  // explosion template the gun stays.
  if (!(totLife < 1) || !explosionOnDestroyed) return;
  const Vec3 here = transform().position();
  engine().instantiate(*explosionOnDestroyed, here, kQuatIdentity);
  // Skipped while another one-shot sound exists, including one started by a bursting shell.
  if (!find("SoundRunTime"))
    KXCommonStaticData::executeRunTimeSound(
        engine().resources().require<audio::AudioClipResource>(BulletController::kExplosionClip), here);
  destroy(object());
}

}  // namespace TarnFlakFramework

namespace quelmo {

bool FieldTraits<TarnFlakFramework::FlakControllerAsEnemy::ShootDataContainer>::fromJson(
    const nlohmann::json& j, T& out, LoadContext& ctx, std::string& error) {
  if (!j.is_object()) {
    error =
        "expected {\"bulletSpeed\", \"shootType\", \"ifShootTimedExplodeAtSeconds\", \"wantParabolicShoot\", "
        "\"damageToApplyOnHit\"}";
    return false;
  }
  // Starts from the defaults, so fields absent from the JSON keep them.
  out = {};
  for (const auto& [name, v] : j.items()) {
    std::string inner;
    bool ok = false;
    if (name == "bulletSpeed")
      ok = FieldTraits<float>::fromJson(v, out.bulletSpeed, ctx, inner);
    else if (name == "shootType")
      ok = FieldTraits<decltype(out.shootType)>::fromJson(v, out.shootType, ctx, inner);
    else if (name == "ifShootTimedExplodeAtSeconds")
      ok = FieldTraits<float>::fromJson(v, out.ifShootTimedExplodeAtSeconds, ctx, inner);
    else if (name == "wantParabolicShoot")
      ok = FieldTraits<bool>::fromJson(v, out.wantParabolicShoot, ctx, inner);
    else if (name == "damageToApplyOnHit")
      ok = FieldTraits<float>::fromJson(v, out.damageToApplyOnHit, ctx, inner);
    else
      inner =
          "unknown field (bulletSpeed, shootType, ifShootTimedExplodeAtSeconds, wantParabolicShoot, "
          "damageToApplyOnHit)";
    // An unknown name leaves ok false and takes this same path: the key "speed" is reported as
    // "speed: unknown field" and the list of accepted names. The first error ends the reading,
    // with the fields before it already stored in out.
    if (!ok) {
      error = name + ": " + inner;
      return false;
    }
  }
  return true;
}

}  // namespace quelmo
