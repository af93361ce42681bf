/*
 * Carries out the death that the KX controllers share: check for a pending removal, log,
 * explosion, report, removal. The removal comes last because the steps before it still read the
 * object's position and name.
 */
#include "enemies/enemy_death.h"

#include "platform/core/engine.h"

namespace quelmo::enemies {

void dieAtFirstHit(Behaviour& self, float damage, const std::shared_ptr<const Template>& explosion,
                   bool reportDeath) {
  SceneObject& me = self.object();
  // The object is already on its way out: one death, one report to the mission.
  if (me.destroyPending()) return;
  Engine& engine = self.engine();
  engine.log().info("KXDestructibleTargetController --> ###ApplyDamage### : " + Value(damage).toString());
  if (explosion) engine.instantiate(*explosion, me.transform().position(), kQuatIdentity);
  if (reportDeath) {
    // A missing controller costs only a warning; the object is still destroyed below.
    if (SceneObject* controller = engine.findWithTag("GameController"))
      controller->sendMessage("gotEnemyDie", Value(me.name()), Receiver::NotRequired);
    else
      engine.log().warning(me.name() + ": no object tagged \"GameController\" to tell \"gotEnemyDie\"");
  }
  engine.destroy(me);
}

}  // namespace quelmo::enemies
