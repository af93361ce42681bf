/*
 * Hands a fixed list of behaviour types to the type registry it is given, one add call for each
 * class.
 */
#include "world/world.h"

#include "world/GenderPref.h"
#include "world/LampGlow.h"
#include "world/Music.h"
#include "world/NetworkRigidbody.h"
#include "world/NivraOpenURL.h"
#include "world/NivraOutputExample.h"
#include "world/Repair.h"
#include "world/Rotate.h"
#include "world/StartLights.h"
#include "world/StartRacing.h"
#include "world/VantroTime.h"
#include "world/airplane.h"
#include "world/trampTrigger.h"

namespace quelmo::world {

// VantroMoto, VehicleSelector, WorldStartPoint and testselector are not in this list, so a program
// that needs them has to register them elsewhere. A class added here also needs its header
// included above, since add takes the type itself.
void registerTypes(TypeRegistry& registry) {
  registry.add<GenderPref>();
  registry.add<NetworkRigidbody>();
  registry.add<VantroTime>();
  registry.add<NivraOutputExample>();
  registry.add<NivraOpenURL>();
  registry.add<StartRacing>();
  registry.add<StartLights>();
  registry.add<trampTrigger>();
  registry.add<Repair>();
  registry.add<Music>();
  registry.add<airplane>();
  registry.add<Rotate>();
  registry.add<LampGlow>();
}

}  // namespace quelmo::world
