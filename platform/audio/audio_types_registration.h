#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::audio {

// The audio components: AudioSource and AudioListener. The executable calls it with every folder's.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::audio
