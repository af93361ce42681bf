#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::weapons {

// Registers the behaviours of this folder: the machine gun (KXHeliWeapons) and its bullet impact
// (KXBulletImpact), the missile launcher (KXHeliMissileLauncer) and the missiles' flight
// (MissileTrajectory, KXObjectiveFinder), the bomb launcher (KXBombLauncher) and the bomb
// (KXBombTraiectory).
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::weapons
