/*
 * Adds the weapon behaviours to the registry it is given, with one call naming each type.
 */
#include "weapons/weapons.h"

#include "weapons/KXBombLauncher.h"
#include "weapons/KXBombTraiectory.h"
#include "weapons/KXBulletImpact.h"
#include "weapons/KXHeliMissileLauncer.h"
#include "weapons/KXHeliWeapons.h"
#include "weapons/KXObjectiveFinder.h"
#include "weapons/MissileTrajectory.h"

namespace quelmo::weapons {

void registerTypes(TypeRegistry& registry) {
  registry.add<TarnHeliproject::KXHeliWeapons>();
  registry.add<TarnHeliproject::KXBulletImpact>();
  registry.add<TarnHeliproject::KXHeliMissileLauncer>();
  registry.add<TarnHeliproject::MissileTrajectory>();
  // This type is declared in no namespace, so it stands without the TarnHeliproject prefix that
  // the other entries need.
  registry.add<KXObjectiveFinder>();
  registry.add<TarnHeliproject::KXBombLauncher>();
  registry.add<TarnHeliproject::KXBombTraiectory>();
}

}  // namespace quelmo::weapons
