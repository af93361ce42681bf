#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::character {

// Registers the behaviours of this folder: RPGMovement (the walking character) and Ragdoll (its limp
// body's rest pose and the figure it stands in for).
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::character
