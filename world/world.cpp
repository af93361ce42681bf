#include "world/world.h"

#include "world/GenderPref.h"
#include "world/NetworkRigidbody.h"
#include "world/NivraOpenURL.h"
#include "world/NivraOutputExample.h"
#include "world/VantroTime.h"

namespace quelmo::world {

void registerTypes(TypeRegistry& registry) {
  registry.add<GenderPref>();
  registry.add<NetworkRigidbody>();
  registry.add<VantroTime>();
  registry.add<NivraOutputExample>();
  registry.add<NivraOpenURL>();
}

}  // namespace quelmo::world
