#pragma once

// A seeking projectile (the heat-seeking missile, and any projectile whose template names a target
// tag). It follows the object tagged `targetTag` (the first the scene finds) or, with no tag, `target`.
// Each physics step it turns towards its target by the fraction `rotationSpeed` x step of the way (not
// within 2 units of it: there it flies straight on) and moves `speed` x step along its nose, placing
// itself directly. On a contact it creates `explosionOnHit` and `explosionSound` at itself, sends
// "ApplyDamage" with `damageOnHit` to the object of the collider hit (no receiver required) and is gone;
// at the end of `lifeTime` (`lifeEnds`) it creates `explosionOnHit` and is gone. After a contact its
// removal is asked for once the frame's physics steps are over (onFrame), so the projectile's other
// behaviours (a missile's MissileTrajectory) receive the same contact.

#include <memory>
#include <string>

#include "platform/core/behaviour.h"

// In no namespace, as the content knows it.
class KXObjectiveFinder : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXObjectiveFinder";
  static void reflect(quelmo::TypeBuilder<KXObjectiveFinder>& t);

  static constexpr float kNoTurnDistance = 2;

  std::shared_ptr<const quelmo::Template> explosionOnHit;
  std::shared_ptr<const quelmo::Template> explosionSound;
  std::string targetTag;
  quelmo::Ref<quelmo::SceneObject> target;
  float lifeTime = 10;
  float speed = 100;
  float rotationSpeed = 20;
  float damageOnHit = 20;
  quelmo::Ref<quelmo::SceneObject> currentTarget;  // what it follows

  void lifeEnds();

  void onStart() override;
  void onPhysicsStep() override;
  void onContact(const quelmo::ContactInfo& contact) override;
  void onFrame() override;

 private:
  bool hit_ = false;
};
