#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::packages {

// The packages' components (the mouse look so far). The executable calls it with every folder's.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::packages
