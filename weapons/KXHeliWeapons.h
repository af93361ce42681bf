#pragma once

// The helicopter's machine gun. On the peer that owns the helicopter a fire input (the left mouse
// button, the key E, or the held touch button) sends the remote call "OneShoot" to all peers, at most
// once per `weapon_Fire_Delay` seconds, by two independent checks per frame (the click, then the key;
// the held touch button passes both); the timer runs on every copy while the gun is active and allowed
// to shoot. While the aiming camera is current the owner's screen shows the reticle `_aimTEX`, 100 by 100
// pixels at the integer-half centre.
//
// "OneShoot" runs on every peer, the sender included: a muzzle flash (`muzzleFlash`) at
// `gun_Emitter_Object` and a tracer (`tracer`) along its aim, with the gun sound (`gunSound`, a one-shot
// on the emitter's audio source). On the owner's peer alone a ray from the emitter along its aim (up to
// `range`) finds what the bullet hits: `bullet_Impact_Prefab` appears at the hit point, facing back
// along the surface normal, told whether it struck metal (anything with a rigid body) or the ground, and
// the hit object (the one carrying the hit collider's rigid body, else the collider's own) receives the
// named message "ApplyDamage" with `damage`, no receiver required. The gun destroys nothing itself: an
// object tagged `objectDestructibleTag` takes the message like any other.
//
// A helicopter without a networked view (the single-player scenes) is its own owner, and its
// "OneShoot" runs locally.

#include <memory>
#include <string>

#include "platform/audio/audio_clip_resource.h"
#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/render/render_resources.h"

namespace TarnHeliproject {

class KXHeliWeapons : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "KXHeliWeapons";
  static void reflect(quelmo::TypeBuilder<KXHeliWeapons>& t);

  // --- settings and state (content names) ---
  quelmo::Ref<quelmo::SceneObject> gun_Emitter_Object;  // where shots leave, along its forward axis
  float weapon_Fire_Delay = 0;                          // seconds between two shots at least
  std::shared_ptr<const quelmo::Template> bullet_Impact_Prefab;
  float damage = 5;
  float weapon_Fire_Timer = 0;  // seconds since the last shot (runs while active and allowed)
  bool isMachineGunActive = false;
  bool canShoot = false;
  bool MUIShoot = false;                                 // the touch fire button is held
  std::shared_ptr<const quelmo::Template> smoke;         // configuration only
  std::shared_ptr<const quelmo::Template> bigExplosion;  // configuration only
  std::shared_ptr<const quelmo::TextureResource> _aimTEX;
  std::string objectDestructibleTag = "destructible";
  bool _enableAIM = false;
  // What a shot shows and how far it reaches.
  std::shared_ptr<const quelmo::Template> muzzleFlash;
  std::shared_ptr<const quelmo::Template> tracer;
  std::shared_ptr<const quelmo::audio::AudioClipResource> gunSound;
  float range = 1000;

  // --- operations ---
  void gotMachineGunShootDOWN() { MUIShoot = true; }
  void gotMachineGunShootUP() { MUIShoot = false; }
  void _canShoot(bool canS);  // enables firing, whatever the argument
  void cameraAIM(bool isAIM);
  // The remote call: the shot's effects on every peer, its hit on the owner's.
  void OneShoot();

  // The reticle's rectangle (pixels from the top left) on a screen of `width` x `height`.
  static quelmo::Vec4 reticleRect(int width, int height);

  void onFrame() override;
  void onGui() override;

 private:
  void fire();
};

}  // namespace TarnHeliproject
