#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::packages {

// The packages' components (mouse look, sky, vehicles, car camera and dashboard). The executable calls it
// with every folder's.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::packages
