#include "lobby/lobby.h"

#include "lobby/FramesPerSecond.h"
#include "lobby/SetPrefs.h"
#include "lobby/intro.h"

namespace quelmo::lobby {

void registerTypes(TypeRegistry& registry) {
  registry.add<intro>();
  registry.add<SetPrefs>();
  registry.add<FramesPerSecond>();
}

}  // namespace quelmo::lobby
