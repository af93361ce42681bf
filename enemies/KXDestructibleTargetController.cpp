/*
 * Binds one template field and one operation by name, and passes a hit on to dieAtFirstHit with
 * reportDeath false; an unset explosion only means that the target goes without an effect.
 */
#include "enemies/KXDestructibleTargetController.h"

#include "enemies/enemy_death.h"
#include "platform/core/template.h"
#include "platform/core/type_registry.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXDestructibleTargetController::reflect(TypeBuilder<KXDestructibleTargetController>& t) {
  t.field("explosionOnDestroy", &KXDestructibleTargetController::explosionOnDestroy);
  t.op("ApplyDamage", &KXDestructibleTargetController::ApplyDamage);
}

void KXDestructibleTargetController::ApplyDamage(float damage) {
  quelmo::enemies::dieAtFirstHit(*this, damage, explosionOnDestroy, false);
}

}  // namespace TarnHeliproject
