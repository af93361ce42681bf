#pragma once

#include <memory>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

// Destroys the helicopter on a hard contact: the first contact faster than `collisionFactor` (relative
// speed, units per second) hands the camera over ("changeCameraBeforeDIE"), creates the explosion
// sound at the helicopter and the explosion at the contact, and removes the helicopter 4.5 s later: a
// networked helicopter through the room service, so no peer keeps a copy of the wreck; a local one here.
// Every contact it does not ignore is logged as "collision : <speed>". Contacts with colliders tagged
// "missile" are ignored, and so is everything once destruction has begun.
class KXHeliDamageControl : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXHeliDamageControl";
  static void reflect(quelmo::TypeBuilder<KXHeliDamageControl>& t);

  float collisionFactor = 1;
  std::shared_ptr<const quelmo::Template> selfExplosion;
  std::shared_ptr<const quelmo::Template> explSound;
  bool desroying = false;

  static constexpr float kWreckSeconds = 4.5f;

  // The wreck sequence of a hard contact, from steps 4 on, at a contact `point` with its `normal`; also
  // what a helicopter's health runs when it reaches 0. Does nothing once destruction has begun.
  void wreck(quelmo::Vec3 point, quelmo::Vec3 normal);

  void onStart() override { desroying = false; }
  void onContact(const quelmo::ContactInfo& contact) override;

 private:
  [[nodiscard]] quelmo::Routine removeWreck();
};

}  // namespace TarnHeliproject
