#include "missions/missions.h"

#include "missions/KXCommandInfo.h"
#include "missions/KXDrawContainerControl.h"
#include "missions/KXMoveCanvas.h"
#include "missions/KXUIButtonMessageForUUI.h"

namespace quelmo::missions {

void registerTypes(TypeRegistry& registry) {
  registry.add<TarnHeliproject::KXCommandInfo>();
  registry.add<TarnHeliproject::KXUIButtonMessageForUUI>();
  registry.add<TarnHeliproject::KXDrawContainerControl>();
  registry.add<TarnHeliproject::KXMoveCanvas>();
}

}  // namespace quelmo::missions
