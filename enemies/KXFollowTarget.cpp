/*
 * Steers a flying unit by the one target looked up in onStart, which onFrame and missileLauncher
 * both test before acting. onFrame settles the body's pose first and then derives the rotors from
 * it, so that order must stay. The two rotor angles carry over from frame to frame.
 */
#include "enemies/KXFollowTarget.h"

#include "enemies/enemy_death.h"
#include "enemies/template_field.h"
#include "platform/core/engine.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXFollowTarget::reflect(TypeBuilder<KXFollowTarget>& t) {
  t.field("TargetTag", &KXFollowTarget::TargetTag);
  t.field("rotationSpeed", &KXFollowTarget::rotationSpeed);
  t.field("wantHitTheTarget", &KXFollowTarget::wantHitTheTarget);
  t.field("moveSpeed", &KXFollowTarget::moveSpeed);
  t.field("maxDistance", &KXFollowTarget::maxDistance);
  t.field("main_Rotor_GameObject", &KXFollowTarget::main_Rotor_GameObject);
  t.field("tail_Rotor_GameObject", &KXFollowTarget::tail_Rotor_GameObject);
  t.field("isEnemyHeli", &KXFollowTarget::isEnemyHeli);
  t.field("distanceToShoot", &KXFollowTarget::distanceToShoot);
  t.field("missilePrefab", &KXFollowTarget::missilePrefab);
  t.field("missileLaunchingPoint", &KXFollowTarget::missileLaunchingPoint);
  t.field("explosionOnDestroy", &KXFollowTarget::explosionOnDestroy);
  t.op("ApplyDamage", &KXFollowTarget::ApplyDamage);
  t.op("missileLauncher", &KXFollowTarget::missileLauncher);
}

void KXFollowTarget::onStart() {
  currentTarget = Ref<SceneObject>(engine().findWithTag(TargetTag));
  invokeRepeating("missileLauncher", 10, 20);
}

void KXFollowTarget::onFrame() {
  SceneObject* t = currentTarget.get();
  if (!t) return;
  Transform& me = transform();
  const float dt = deltaTime();
  if (wantHitTheTarget) {
    me.setPosition(me.position() + me.forward() * (moveSpeed * dt));
  } else {
    const Vec3 aim = t->transform().position();
    const float d = distance(me.position(), aim);
    // The distance was measured before this turn, but the step below uses forward after it, so the
    // unit flies along its new heading.
    me.setRotation(slerp(me.rotation(), lookRotation(aim - me.position()), rotationSpeed * dt));
    if (d > maxDistance) {
      Vec3 p = me.position() + me.forward() * (moveSpeed * dt);
      // Height is set outright, which drops the vertical part of the step: at 20 units a second
      // and a 0.02 s frame the step is 0.4, and facing 60 degrees down only 0.2 of it carries the
      // unit across the ground.
      p.y = aim.y;
      me.setPosition(p);
    }
  }
  if (isEnemyHeli) {
    // Each rotor is rebuilt from the body's rotation and its own running angle, not turned on from
    // its last pose; a 0.02 s frame adds 10 degrees to the main rotor and 5 to the tail.
    const Quat body = me.rotation();
    main_Rotor_GameObject->transform().setRotation(body * eulerToQuat(Vec3(-90, rotor_Rotation, 0)));
    rotor_Rotation += 500 * dt;
    tail_Rotor_GameObject->transform().setRotation(body * eulerToQuat(Vec3(tail_Rotor_Rotation, 0, 0)));
    tail_Rotor_Rotation += 250 * dt;
  }
}

void KXFollowTarget::missileLauncher() {
  SceneObject* t = currentTarget.get();
  if (!t) return;
  float d = distance(transform().position(), t->transform().position());
  if (!(d < distanceToShoot)) return;
  log().info("distance ###SHOOT###: " + Value(d).toString());
  engine().instantiate(quelmo::enemies::required(missilePrefab, *this, "missilePrefab"),
                       missileLaunchingPoint->transform().position(), transform().rotation());
}

void KXFollowTarget::ApplyDamage(float damage) {
  quelmo::enemies::dieAtFirstHit(*this, damage, explosionOnDestroy, true);
}

}  // namespace TarnHeliproject
