#pragma once

#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"
#include "platform/storage/preferences.h"

namespace quelmo {

// Gives an engine its preferences store (in the engine's config folder).
class StorageSystem : public EngineSystem {
 public:
  explicit StorageSystem(Engine& engine);
  Preferences& preferences() { return preferences_; }

 private:
  Preferences preferences_;
};

// The engine's preferences store; adds the storage system on first use.
Preferences& preferencesOf(Engine& engine);

}  // namespace quelmo
