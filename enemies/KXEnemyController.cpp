/*
 * Runs a ground unit from a start-up hook, two repeating timers and a per-frame turn, all working
 * on currentTarget. takeTarget alone sets that target and gives the agent its destination, so the
 * agent has to be fetched before the first call. The timers name their operations as strings,
 * which must match the names bound in reflect.
 */
#include "enemies/KXEnemyController.h"

#include "enemies/enemy_death.h"
#include "enemies/nearest_tagged.h"
#include "enemies/template_field.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXEnemyController::reflect(TypeBuilder<KXEnemyController>& t) {
  t.field("enemyTargetTag", &KXEnemyController::enemyTargetTag);
  t.field("missilePrefab", &KXEnemyController::missilePrefab);
  t.field("missileLaunchingPoint", &KXEnemyController::missileLaunchingPoint);
  t.field("distanceToShoot", &KXEnemyController::distanceToShoot);
  t.field("explosionOnDestroy", &KXEnemyController::explosionOnDestroy);
  t.op("ApplyDamage", &KXEnemyController::ApplyDamage);
  t.op("missileLauncher", &KXEnemyController::missileLauncher);
  t.op("checkForEnemyTarget", &KXEnemyController::checkForEnemyTarget);
}

void KXEnemyController::onStart() {
  navMesh = Ref<nav::NavMeshAgent>(object().getComponent<nav::NavMeshAgent>());
  takeTarget(GetClosestObject(enemyTargetTag));
  invokeRepeating("missileLauncher", 10, 20);
  invokeRepeating("checkForEnemyTarget", 2, 2);
}

void KXEnemyController::takeTarget(SceneObject* t) {
  currentTarget = Ref<SceneObject>(t);
  // Null is a normal result of the search at start, and it returns before the agent check, so a
  // missing NavMeshAgent throws only when a target is taken.
  if (!t) return;
  if (nav::NavMeshAgent* agent = navMesh.get())
    agent->setDestination(t->transform().position());
  else
    throw std::runtime_error(object().path() + ": KXEnemyController needs a NavMeshAgent on its object");
}

SceneObject* KXEnemyController::GetClosestObject(const std::string& tag) const {
  return quelmo::enemies::nearestTagged(engine(), tag, transform().position());
}

void KXEnemyController::checkForEnemyTarget() {
  if (currentTarget.get()) return;
  if (SceneObject* nearest = GetClosestObject(enemyTargetTag)) takeTarget(nearest);
}

void KXEnemyController::onFrame() {
  nav::NavMeshAgent* agent = navMesh.get();
  SceneObject* t = currentTarget.get();
  // The agent stops within its own small slack of the stopping distance; that counts as arrived.
  if (agent && t && (agent->remainingDistance() <= agent->stoppingDistance || agent->arrived()))
    RotateTowards(t->transform());
}

void KXEnemyController::RotateTowards(Transform& target) {
  Vec3 direction = normalizedOrZero(target.position() - transform().position());
  // Turns by a share of the remaining angle, so the motion eases out: with a 0.02 s frame the
  // share is 10 * 0.02 = 0.2, and 90 degrees off becomes 72, then 57.6.
  transform().setRotation(slerp(transform().rotation(), lookRotation(direction), 10 * deltaTime()));
}

void KXEnemyController::missileLauncher() {
  SceneObject* t = currentTarget.get();
  if (!t) return;
  float d = distance(transform().position(), t->transform().position());
  // The negated test also holds fire when the distance is NaN.
  if (!(d < distanceToShoot)) return;
  log().info("distance ###SHOOT###: " + Value(d).toString());
  // An unset missilePrefab throws here, so it shows up only once a target is in range.
  engine().instantiate(quelmo::enemies::required(missilePrefab, *this, "missilePrefab"),
                       missileLaunchingPoint->transform().position(), transform().rotation());
}

void KXEnemyController::ApplyDamage(float damage) {
  quelmo::enemies::dieAtFirstHit(*this, damage, explosionOnDestroy, true);
}

}  // namespace TarnHeliproject
