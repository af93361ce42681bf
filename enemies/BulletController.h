#pragma once

// The flak shell. The gun sets its fields right after creating it; when it starts it hides its trail
// unless it seeks, takes the shared shell damage (20), lives 14 s and, when timed, arms its fuse.
//
// - Seeking (`autoFindTarget`, with `targetToHit`): in every physics step it faces the target (slerp by
//   50 x step, so fully at 0.02 s), moves 200 units a second along its nose by setting its position (on
//   top of its launch velocity), and bursts (autoExplode) once the target is less than 50 units away
//   horizontally, the vertical difference ignored; that also disarms the fuse.
// - autoExplode: `explosionOnTimed` at the shell, aimed at the player (explosionToPlayer), the
//   "TankExplosion" sound unless a "SoundRunTime" object exists, the burst removed 3 s later, the shell
//   removed.
// - executeTimedExplosion (the fuse): `explosionSound` on the shell's audio source, the light burst
//   "ExplosionMobileDamageApply" (with `explodeLite`) or `explosionOnTimed`, removed 3 s later; the shell
//   flies on.
// - Contact: a seeking shell ignores other shells (a name holding "Bullet") and otherwise leaves
//   `explosionOnHit` and is removed; any other shell leaves `explosionOnHit`, plays `explosionSound` and
//   sends "applyDamage" (damageToApplyOnHit) to the root of an object tagged "enemy", and flies on.

#include <cstdint>
#include <memory>

#include "platform/audio/audio_clip_resource.h"
#include "platform/core/behaviour.h"

namespace TarnFlakFramework {

class BulletController : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "BulletController";
  static void reflect(quelmo::TypeBuilder<BulletController>& t);

  enum class ShootType : std::int32_t { direct = 0, timed = 1 };

  // Resource paths the shell loads.
  static constexpr const char* kExplosionClip = "sounds/TankExplosion";
  static constexpr const char* kLightBurst = "ExplosionMobileDamageApply";
  static constexpr float kLifeSeconds = 14;
  static constexpr float kEffectSeconds = 3;
  static constexpr float kProximity = 50;

  // --- fields (content names) ---
  ShootType shootType = ShootType::direct;  // set by the gun
  float shootTypeTimedSeconds = 2;          // fuse, seconds; set by the gun
  std::shared_ptr<const quelmo::Template> explosionOnHit;
  std::shared_ptr<const quelmo::Template> explosionOnTimed;  // carries ExplosionOnAir
  std::shared_ptr<const quelmo::audio::AudioClipResource> explosionSound;
  float damageToApplyOnHit = 0;  // replaced by the shared value when the shell starts
  bool autoFindTarget = false;   // set by the gun
  bool isEnemyBullet = false;    // set by the gun; read by nothing
  quelmo::Ref<quelmo::SceneObject> targetToHit;
  bool explodeLite = false;

  // --- operations (by name) ---
  void executeTimedExplosion();
  void autoExplode();

  void onStart() override;
  void onPhysicsStep() override;
  void onContact(const quelmo::ContactInfo& contact) override;

 private:
  float targetFinderRoketRotationSpeed = 50;
  float targetFinderRoketmoveSpeed = 200;  // units per second
};

}  // namespace TarnFlakFramework
