#include "app/registry.h"

#include "missions/missions.h"

namespace quelmo::app {

std::shared_ptr<TypeRegistry> makeRegistry() {
  auto registry = std::make_shared<TypeRegistry>();
  missions::registerTypes(*registry);
  return registry;
}

}  // namespace quelmo::app
