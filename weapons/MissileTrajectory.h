#pragma once

// The flight and impact of a missile (both missile templates carry it). It lives `autodestroySec`
// seconds. A straight missile is driven by a constant force of `speedFactor` along its nose in every
// physics step (its rigid body's mass and drag set how fast that gets it); a heat-seeking one leaves
// its motion to its KXObjectiveFinder.
//
// On its first contact: `explosion` at the contact point; then, when the collider hit is tagged
// `objectDestructibleTag`, `bigExplosion` at the object it belongs to and that object is destroyed;
// otherwise a rigid body on the collider's own object is pushed once with a force of 300000 along the
// missile's heading. Either way the missile is gone at the end of the frame; its own removal is asked
// for once the frame's physics steps are over (in onFrame), so every behaviour of the missile (a seeker's
// KXObjectiveFinder) still receives the same contact.

#include <memory>
#include <string>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class MissileTrajectory : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "MissileTrajectory";
  static void reflect(quelmo::TypeBuilder<MissileTrajectory>& t);

  static constexpr float kPush = 300000;

  std::shared_ptr<const quelmo::Template> explosion;
  float damage = 5;  // the launcher's damage, written when the missile is made
  float speedFactor = 20;
  float autodestroySec = 10;
  std::shared_ptr<const quelmo::Template> smoke;  // configuration only
  std::shared_ptr<const quelmo::Template> bigExplosion;
  std::string objectDestructibleTag = "destructible";
  std::string ownerName;  // the launcher owner's player name, written when the missile is made
  bool is2DGame = false;  // configuration only
  bool isHeatSeeking = false;

  void onStart() override;
  void onPhysicsStep() override;
  void onContact(const quelmo::ContactInfo& contact) override;
  void onFrame() override;

 private:
  bool hit_ = false;  // a contact ended the flight; the missile goes at the end of this frame
};

}  // namespace TarnHeliproject
