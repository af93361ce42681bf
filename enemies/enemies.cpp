/*
 * Hands six behaviour types from two namespaces to the caller's registry, each as a template
 * argument with no instance made here. A further behaviour needs both its header included and an
 * add line.
 */
#include "enemies/enemies.h"

#include "enemies/BulletController.h"
#include "enemies/ExplosionOnAir.h"
#include "enemies/FlakControllerAsEnemy.h"
#include "enemies/KXDestructibleTargetController.h"
#include "enemies/KXEnemyController.h"
#include "enemies/KXFollowTarget.h"

namespace quelmo::enemies {

void registerTypes(TypeRegistry& registry) {
  registry.add<TarnFlakFramework::FlakControllerAsEnemy>();
  registry.add<TarnFlakFramework::BulletController>();
  registry.add<TarnFlakFramework::ExplosionOnAir>();
  registry.add<TarnHeliproject::KXEnemyController>();
  registry.add<TarnHeliproject::KXFollowTarget>();
  registry.add<TarnHeliproject::KXDestructibleTargetController>();
}

}  // namespace quelmo::enemies
