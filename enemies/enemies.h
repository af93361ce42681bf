#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::enemies {

// Registers the behaviours of this folder: the flak gun, its shells and air bursts, the enemy
// helicopters and ground enemies, and the destructible targets.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::enemies
