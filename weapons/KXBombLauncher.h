#pragma once

// The helicopter's bombs. The key X on the local player's own helicopter (the owner's copy) announces a
// drop to every peer with the remote call "BombFire"; the touch button (`MUI_Bomb`) drops on this peer
// only. Both need `canShoot` and `isLaucherActive`, and no drop under way; the key is ignored while the
// chat field has the keyboard. A drop (`BombFire`) waits 0.4 s, then creates `bomb` at `bombLaunchPoint`
// with the launcher's orientation; it is abandoned when the launcher's object is destroyed meanwhile.
//
// A launcher without a networked view (the single-player scenes) owns itself and runs its "BombFire"
// locally.

#include <memory>

#include "platform/audio/audio_clip_resource.h"
#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"

namespace TarnHeliproject {

class KXBombLauncher : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "KXBombLauncher";
  static void reflect(quelmo::TypeBuilder<KXBombLauncher>& t);

  static constexpr float kDropWait = 0.4f;

  std::shared_ptr<const quelmo::Template> bomb;
  std::shared_ptr<const quelmo::audio::AudioClipResource> bombSound;  // configuration only
  quelmo::Ref<quelmo::SceneObject> bombLaunchPoint;
  bool canShoot = true;
  bool isLaucherActive = false;
  bool bombFired = false;  // a drop is under way

  void MUI_Bomb();
  void _canShoot(bool canS) { canShoot = canS; }
  // The drop routine; also the handler of the remote call "BombFire".
  void BombFire();

  void onFrame() override;

 private:
  [[nodiscard]] quelmo::Routine drop();
};

}  // namespace TarnHeliproject
