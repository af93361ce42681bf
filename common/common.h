#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::common {

// Registers the behaviours of this folder: KXCommonStaticData and SoundRunTime.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::common
