#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::render {

// The rendering components: Camera, MeshRenderer, Light and RenderSettings. The executable calls it
// with every folder's.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::render
