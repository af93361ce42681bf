#pragma once

// The helicopter's missile launcher: straight missiles (key F, or `MUI_Shoot`) and heat-seeking ones
// (key V, or `MUI_ShootHeatSeeking`). The keys act only on the local player's own helicopter (its
// object tagged "Player") and not while the chat field has the keyboard; every press of V counts, and
// from the thirty-first on V launches nothing (`check`); the touch operations have neither limit.
//
// A launch waits 0.4 s (abandoned if the launcher's object is destroyed meanwhile), picks one of the
// three launch points at random, logs the template's name and announces the launch to every peer with
// the remote call "RPCGunFire" (heat-seeking, position, the launcher's orientation). Each peer, the
// sender included, then makes its own local missile: a heat-seeking one only when it finds an object
// with the tag it seeks, "remote" on the peer that owns the launcher (other players' helicopters) and
// "Player" on the others (that peer's own player), the nearest by straight-line distance, of equal ones
// the later in the scene's order.
//
// A launcher without a networked view (the single-player scenes) owns itself and runs its
// "RPCGunFire" locally. Offline (no view, or not in a room) a heat-seeker goes for the nearest object
// tagged "enemy" first, and only when there is none for the tag above: alone, nobody is "remote".

#include <memory>
#include <string>

#include "platform/audio/audio_clip_resource.h"
#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"

namespace TarnHeliproject {

class KXHeliMissileLauncer : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "KXHeliMissileLauncer";
  static void reflect(quelmo::TypeBuilder<KXHeliMissileLauncer>& t);

  static constexpr float kLaunchWait = 0.4f;
  static constexpr int32_t kHeatSeekingKeyPresses = 30;
  static constexpr const char* kEnemyTag = "enemy";

  // --- settings and state (content names) ---
  std::shared_ptr<const quelmo::Template> missile;
  std::shared_ptr<const quelmo::audio::AudioClipResource> missileSound;  // configuration only
  quelmo::Ref<quelmo::SceneObject> missileLaunchPoint_1;
  quelmo::Ref<quelmo::SceneObject> missileLaunchPoint_2;
  quelmo::Ref<quelmo::SceneObject> missileLaunchPoint_3;
  std::shared_ptr<const quelmo::Template> heatSeekingMissilePrefab;
  bool canShoot = true;
  bool isLaucherActive = false;
  bool missileFired = false;  // from a request until its "RPCGunFire" has gone out
  bool is2DGame = false;      // configuration only
  bool check = false;         // key V is used up
  int32_t num = 0;            // presses of key V so far
  float multiplayerDamageToApply = 20;

  // --- operations ---
  void MUI_Shoot();
  void MUI_ShootHeatSeeking();
  void _canShoot(bool canS);  // enables launching, whatever the argument
  // The active object tagged `_tag` nearest to the launcher; of equally near ones the later in the
  // scene's order. Null when none carries the tag.
  quelmo::SceneObject* GetClosestObject(const std::string& _tag) const;
  // The remote call: this peer's own copy of the missile.
  void RPCGunFire(bool isHeatSeeking, quelmo::Vec3 pos, quelmo::Quat rot);

  void onFrame() override;

 private:
  [[nodiscard]] quelmo::Routine launch(std::shared_ptr<const quelmo::Template> which);
  void request(const std::shared_ptr<const quelmo::Template>& which);
  std::string ownerName() const;
  // Not in a room: no networked view, or no room joined.
  bool offline() const;
  // The object a heat-seeker from this launcher follows on this peer, or none.
  quelmo::SceneObject* seekerTarget() const;
};

}  // namespace TarnHeliproject
