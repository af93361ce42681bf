#pragma once

// The player's helicopter's health: the receiver of "applyDamage", the message of the flak shells and
// air bursts. Each hit lowers `health` and flashes the warning light ("lightRedGreen") red for
// `flashSeconds`; the hit that brings it to 0 wrecks the helicopter through its KXHeliDamageControl,
// the path of a hard contact (camera hand-over, explosion and sound, removal 4.5 s later), once. A
// helicopter that is already being wrecked takes no more hits. While the object carries the tag
// "Player" (the local player's own), a bar beside the instruments shows what is left.
//
// In content: {"type": "KXHeliHealth", "fields": {"health": 100}} on the helicopter's root object.

#include "platform/core/behaviour.h"
#include "platform/render/mesh_renderer.h"

namespace TarnHeliproject {

class KXHeliHealth : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXHeliHealth";
  static void reflect(quelmo::TypeBuilder<KXHeliHealth>& t);

  // --- fields (content names) ---
  float health = 100;         // full health is the value at the start
  float flashSeconds = 0.6f;  // warning light flash per hit, red and back every 0.2 s
  // The bar's top left corner in pixels from the screen's top left: right of the instrument panel's
  // title bar in its shipped place.
  quelmo::Vec2 barPosition{484, 10};
  quelmo::Vec2 barSize{200, 24};

  void applyDamage(float damage);  // by name

  float fullHealth() const { return full_; }
  bool wrecked() const { return wrecked_; }
  bool flashing() const { return flashLeft_ > 0; }

  void onStart() override;
  void onFrame() override;
  void onGui() override;

 private:
  void showLight(bool red);

  float full_ = 100;
  bool wrecked_ = false;
  float flashLeft_ = 0;
  quelmo::Ref<quelmo::MeshRenderer> light_;
  quelmo::MeshMaterial before_;   // the light's material when the flash began
  quelmo::MeshMaterial written_;  // what the flash last put there
};

}  // namespace TarnHeliproject
