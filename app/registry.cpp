#include "app/registry.h"

#include "missions/missions.h"
#include "platform/audio/audio_types_registration.h"

namespace quelmo::app {

std::shared_ptr<TypeRegistry> makeRegistry() {
  auto registry = std::make_shared<TypeRegistry>();
  audio::registerTypes(*registry);
  missions::registerTypes(*registry);
  return registry;
}

}  // namespace quelmo::app
