/*
 * Asks the engine to destroy the behaviour's own object at creation.
 */
#include "missions/KXCommandInfo.h"

#include "platform/core/engine.h"

namespace TarnHeliproject {

void KXCommandInfo::onCreate() { engine().destroy(object()); }

}  // namespace TarnHeliproject
