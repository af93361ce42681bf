#pragma once

#include <memory>

#include "platform/core/type_registry.h"

namespace quelmo::app {

// Every component type the game knows, from each folder's registerTypes.
std::shared_ptr<TypeRegistry> makeRegistry();

}  // namespace quelmo::app
