#include "app/registry.h"

#include "common/common.h"
#include "missions/missions.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/nav/nav_mesh_system.h"
#include "platform/physics/physics_system.h"

namespace quelmo::app {

std::shared_ptr<TypeRegistry> makeRegistry() {
  auto registry = std::make_shared<TypeRegistry>();
  audio::registerTypes(*registry);
  physics::registerTypes(*registry);
  nav::registerTypes(*registry);
  common::registerTypes(*registry);
  missions::registerTypes(*registry);
  return registry;
}

}  // namespace quelmo::app
