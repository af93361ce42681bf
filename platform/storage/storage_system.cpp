/*
 * Attaches a preferences store to an engine the first time one is asked for, and hands out that
 * same store on later requests.
 */
#include "platform/storage/storage_system.h"

#include "platform/core/engine.h"

namespace quelmo {

StorageSystem::StorageSystem(Engine& engine)
    : preferences_(engine.configDir(), [&engine](const std::string& m) { engine.log().error(m); }) {}

Preferences& preferencesOf(Engine& engine) {
  if (auto* s = engine.system<StorageSystem>()) return s->preferences();
  return engine.addSystem(std::make_unique<StorageSystem>(engine)).preferences();
}

}  // namespace quelmo
