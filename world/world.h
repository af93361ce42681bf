#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::world {

// Registers the behaviours of this folder.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::world
