#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::helicopter {

// Registers the behaviours of this folder: KXHelicopterScript, KXHeliDamageControl, KXTrigerCheckOnFly,
// KXPlatformCheck, Costyl, KXRotate, KXAutodestroy and KXGetScreenShoot.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::helicopter
