#include "enemies/KXDestructibleTargetController.h"

#include "enemies/enemy_death.h"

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
