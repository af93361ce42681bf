#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::helicopter {

// Registers the behaviours of this folder: KXHelicopterScript, KXHeliDamageControl, KXTrigerCheckOnFly,
// KXPlatformCheck, Costyl, KXRotate, KXAutodestroy, KXGetScreenShoot, the instruments (KXRotatePlane and
// the painted dial parts KXDialArt) and the cameras (KXCamerasControl, NewSmoothFollow).
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::helicopter
