/*
 * One routine, started with the scene, carries the whole ending through two waits; replaying
 * reloads the scene instead of rewinding that routine.
 */
#include "missions/KXFlyPastDirector.h"

#include "platform/core/engine.h"

namespace TarnHeliproject {

void KXFlyPastDirector::reflect(quelmo::TypeBuilder<KXFlyPastDirector>& t) {
  t.field("duration", &KXFlyPastDirector::duration);
  t.field("endPanel", &KXFlyPastDirector::endPanel);
  t.field("returnAfter", &KXFlyPastDirector::returnAfter);
  t.field("returnScene", &KXFlyPastDirector::returnScene);
  t.op("replay", &KXFlyPastDirector::replay);
}

void KXFlyPastDirector::onStart() {
  // The panel is optional: without one the timing and the scene change still run.
  if (quelmo::SceneObject* panel = endPanel.get()) panel->setActive(false);
  startRoutine(run());
}

quelmo::Routine KXFlyPastDirector::run() {
  co_await quelmo::wait(duration);
  if (quelmo::SceneObject* panel = endPanel.get()) panel->setActive(true);
  log().info("The fly-past is over");
  // Zero or a negative time ends the routine here, leaving the end panel up.
  if (returnAfter <= 0) co_return;
  co_await quelmo::wait(returnAfter);
  engine().loadScene(returnScene);
}

void KXFlyPastDirector::replay() {
  engine().reloadScene();
}

}  // namespace TarnHeliproject
