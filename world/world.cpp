#include "world/world.h"

#include "world/DVM_VantroDemo.h"
#include "world/NetworkRigidbody.h"
#include "world/NivraOpenURL.h"
#include "world/NivraOutputExample.h"
#include "world/VantroMoto.h"
#include "world/VantroTime.h"
#include "world/VehicleSelector.h"
#include "world/WorldStartPoint.h"
#include "world/testselector.h"

namespace quelmo::world {

void registerTypes(TypeRegistry& registry) {
  registry.add<NetworkRigidbody>();
  registry.add<VantroTime>();
  registry.add<NivraOutputExample>();
  registry.add<NivraOpenURL>();
  registry.add<DVM_VantroDemo>();
  registry.add<VantroMoto>();
  registry.add<testselector>();
  registry.add<VehicleSelector>();
  registry.add<WorldStartPoint>();
}

}  // namespace quelmo::world
