#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::enemies {

// Registers the behaviours of this folder: the flak gun, its shells and air bursts, the enemy
// helicopters and ground enemies, the destructible targets and the player helicopter's health.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::enemies
