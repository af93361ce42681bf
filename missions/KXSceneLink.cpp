/*
 * Loads the scene named in its content field when a button calls the operation "open".
 */
#include "missions/KXSceneLink.h"

#include "platform/core/engine.h"

namespace TarnHeliproject {

void KXSceneLink::reflect(quelmo::TypeBuilder<KXSceneLink>& t) {
  t.field("sceneName", &KXSceneLink::sceneName);
  t.op("open", &KXSceneLink::open);
}

void KXSceneLink::open() {
  engine().loadScene(sceneName);
}

}  // namespace TarnHeliproject
