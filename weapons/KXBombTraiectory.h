#pragma once

// A bomb: pushed by `forceForward` along its own down axis in every physics step (on top of gravity, as
// its rigid body has it), gone 9 s after it starts. Every contact creates `explosion` at the bomb and,
// when the object hit is tagged `objectDestructibleTag`, `bigExplosion` at that object, which is
// destroyed; the first contact also sets the bomb to go 2.5 s later, and until then it can touch more.

#include <memory>
#include <string>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXBombTraiectory : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXBombTraiectory";
  static void reflect(quelmo::TypeBuilder<KXBombTraiectory>& t);

  static constexpr float kLifeSeconds = 9;
  static constexpr float kAfterContactSeconds = 2.5f;

  float forceForward = 100;
  std::shared_ptr<const quelmo::Template> explosion;
  std::shared_ptr<const quelmo::Template> bigExplosion;
  std::shared_ptr<const quelmo::Template> smoke;  // configuration only
  float damage = 5;                               // configuration only
  std::string objectDestructibleTag = "destructible";

  void onStart() override;
  void onPhysicsStep() override;
  void onContact(const quelmo::ContactInfo& contact) override;
};

}  // namespace TarnHeliproject
