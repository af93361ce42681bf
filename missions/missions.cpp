#include "missions/missions.h"

#include "missions/KXCommandInfo.h"

namespace quelmo::missions {

void registerTypes(TypeRegistry& registry) { registry.add<TarnHeliproject::KXCommandInfo>(); }

}  // namespace quelmo::missions
