#pragma once

// The anti-aircraft gun. A hierarchy set up in content: the behaviour's own object (whose up is the
// turret's reference up), the turret `blockGroup` (azimuth), the barrels `cannonsGroup` below it
// (elevation, its local rotation) and the muzzles `projecticleSpawnList`.
//
// Timeline from its start: 0.5 s of start-up (aiming height 2, recoil animators at speed 5, the nearest
// object tagged `tagToShoot` taken as target), then target checks (checkForTarget) at 5.5 s and every
// second after, and automatic volley checks (_executeAutoShoot) at 5.5 s and every 10 s until the first
// check that has a target; from then on each check fires when the target is nearer than
// `startShootAtMeter` and schedules the next after a random pause in `MinMaxFlaksShootRateSeconds`; the
// first check without a target ends automatic fire for good.
//
// Every physics step with a target: the turret turns about the gun's up towards the target projected into
// its plane, the barrels pitch towards a point `cannonsYRotCalibrationFactor` above it, each by at most
// `turretRotationSpeed` x step degrees (rotateTowards in platform/core/math.h).
//
// A volley (automatic, or the touch button "ButtonFireOnFlak" while `canShoot`): a new aiming height
// (6..11) and one draw of fuse (1..4 s), launch acceleration (1000..5000) and kind (direct one time in
// ten) for all shells; `shootSound`; one seeking shell per muzzle, launched with an acceleration-mode
// force of bulletSpeed (so bulletSpeed x 0.02 units a second); every recoil animator gets the trigger
// "Fire" and every muzzle flash plays; `shootRateSec` later `canShoot` is true again.
//
// "ApplyDamage" takes life (100); below 1, with `explosionOnDestroyed` set, the gun explodes (with the
// "TankExplosion" sound unless a "SoundRunTime" object exists) and is removed. Without that template it
// is never destroyed. It sends no message when it dies.

#include <memory>
#include <string>
#include <vector>

#include "enemies/BulletController.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_clip_resource.h"
#include "platform/core/behaviour.h"

namespace TarnFlakFramework {

class FlakControllerAsEnemy : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "FlakControllerAsEnemy";
  static void reflect(quelmo::TypeBuilder<FlakControllerAsEnemy>& t);

  // Shell settings of one muzzle; content writes {"bulletSpeed": 2000, "shootType": 1,
  // "ifShootTimedExplodeAtSeconds": 2, "wantParabolicShoot": false, "damageToApplyOnHit": 20}.
  struct ShootDataContainer {
    float bulletSpeed = 0;
    BulletController::ShootType shootType = BulletController::ShootType::direct;
    float ifShootTimedExplodeAtSeconds = 0;
    bool wantParabolicShoot = false;
    float damageToApplyOnHit = 0;
  };

  static constexpr const char* kRecoilTrigger = "Fire";
  static constexpr const char* kFireButton = "ButtonFireOnFlak";

  // --- fields (content names) ---
  std::vector<ShootDataContainer> shootDataContainer;  // entry i for muzzle i; at least one per muzzle
  std::vector<quelmo::Ref<quelmo::SceneObject>> projecticleSpawnList;
  std::vector<quelmo::Ref<quelmo::anim::Animator>> recoilAniList;
  std::vector<quelmo::Ref<quelmo::SceneObject>> fireParticle;
  std::vector<quelmo::Ref<quelmo::SceneObject>> shellEjectPoints;  // read by nothing
  std::shared_ptr<const quelmo::Template> projectile;              // carries BulletController and a Rigidbody
  quelmo::Ref<quelmo::SceneObject> cannonsGroup;
  quelmo::Ref<quelmo::SceneObject> blockGroup;
  quelmo::Ref<quelmo::SceneObject> target;
  float shootRateSec = 2;
  std::shared_ptr<const quelmo::audio::AudioClipResource> shootSound;
  float turretRotationSpeed = 60;           // degrees per second
  float cannonsYRotCalibrationFactor = 12;  // aiming height above the target
  std::string tagToShoot = "Player";
  float startShootAtMeter = 1500;
  quelmo::Vec2 MinMaxFlaksShootRateSeconds{5, 10};
  std::shared_ptr<const quelmo::Template> explosionOnDestroyed;

  // --- operations (by name) ---
  void ApplyDamage(float damage);
  void gotButtonClick(quelmo::Ref<quelmo::SceneObject> go);
  void checkForTarget();
  void _executeAutoShoot();
  quelmo::SceneObject* GetClosestObject(const std::string& tag) const;

  // --- state, for reading ---
  float life() const { return totLife; }
  bool readyToShoot() const { return canShoot; }
  float targetDistance() const { return distance; }

  void onStart() override;
  void onPhysicsStep() override;

 private:
  [[nodiscard]] quelmo::Routine startUp();
  [[nodiscard]] quelmo::Routine executeAutoShoot();
  [[nodiscard]] quelmo::Routine fire();
  void setBulletsData();
  void aim();

  bool canShoot = true;
  float totLife = 100;
  float distance = 0;
};

}  // namespace TarnFlakFramework

namespace quelmo {

template <>
struct FieldTraits<TarnFlakFramework::FlakControllerAsEnemy::ShootDataContainer> {
  using T = TarnFlakFramework::FlakControllerAsEnemy::ShootDataContainer;
  static std::string typeName() { return "shoot data"; }
  static bool fromJson(const nlohmann::json& j, T& out, LoadContext& ctx, std::string& error);
  static Value toValue(const T& v) { return Value(v.bulletSpeed); }
  static bool fromValue(const Value&, T&) { return false; }
};

}  // namespace quelmo
