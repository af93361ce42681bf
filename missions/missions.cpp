/*
 * Enters this folder's behaviours in the type registry, one line for each class. Content can then
 * ask for a behaviour by its type name, as in {"type": "KXPauseMenu"}, without code that builds it
 * by hand.
 */
#include "missions/missions.h"

#include "missions/KXCommandInfo.h"
#include "missions/KXDrawContainerControl.h"
#include "missions/KXFlyPastDirector.h"
#include "missions/KXFlyPath.h"
#include "missions/KXGameController.h"
#include "missions/KXGameControllerOnHeliVsFlakScene.h"
#include "missions/KXHillTerrain.h"
#include "missions/KXMainMenuController.h"
#include "missions/KXMoveCanvas.h"
#include "missions/KXPauseMenu.h"
#include "missions/KXQualityLabel.h"
#include "missions/KXSceneLink.h"
#include "missions/KXSideCamera.h"
#include "missions/KXUIButtonMessageForUUI.h"
#include "missions/KXWreckNotice.h"

namespace quelmo::missions {

// A new behaviour of this folder needs its include above and its own line here. The kTypeName and
// reflect of a class supply the names that content and messages use, so renaming either side alone
// breaks the link between them.
void registerTypes(TypeRegistry& registry) {
  registry.add<TarnHeliproject::KXCommandInfo>();
  registry.add<TarnHeliproject::KXUIButtonMessageForUUI>();
  registry.add<TarnHeliproject::KXDrawContainerControl>();
  registry.add<TarnHeliproject::KXMoveCanvas>();
  registry.add<TarnHeliproject::KXGameController>();
  registry.add<TarnHeliproject::KXGameControllerOnHeliVsFlakScene>();
  registry.add<TarnHeliproject::KXMainMenuController>();
  registry.add<TarnHeliproject::KXPauseMenu>();
  registry.add<TarnHeliproject::KXWreckNotice>();
  registry.add<TarnHeliproject::KXSceneLink>();
  registry.add<TarnHeliproject::KXSideCamera>();
  registry.add<TarnHeliproject::KXHillTerrain>();
  registry.add<TarnHeliproject::KXFlyPath>();
  registry.add<TarnHeliproject::KXFlyPastDirector>();
  registry.add<TarnHeliproject::KXQualityLabel>();
}

}  // namespace quelmo::missions
