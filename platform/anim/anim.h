#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::anim {

// The animation controller component (Animator). The executable calls it with every folder's.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::anim
