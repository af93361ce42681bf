/*
 * Makes the lobby's types known to the engine's type registry, one add<T>() call for each.
 */
#include "lobby/lobby.h"

#include "lobby/ActiveSwitch.h"
#include "lobby/ChatOff.h"
#include "lobby/DVM_VantroManager.h"
#include "lobby/FramesPerSecond.h"
#include "lobby/NameTagView.h"
#include "lobby/ProfanFilterForNickname.h"
#include "lobby/SetPrefs.h"
#include "lobby/displayedName.h"
#include "lobby/intro.h"
#include "lobby/nameFromAPI.h"
#include "lobby/test.h"

namespace quelmo::lobby {

// Nothing here finds types by itself: a new one needs its own add line as well as its header
// above.
void registerTypes(TypeRegistry& registry) {
  registry.add<intro>();
  registry.add<SetPrefs>();
  registry.add<FramesPerSecond>();
  registry.add<DVM_VantroManager>();
  registry.add<nameFromAPI>();
  registry.add<test>();
  registry.add<ProfanFilterForNickname>();
  registry.add<displayedName>();
  registry.add<NameTagView>();
  registry.add<ChatOff>();
  registry.add<ActiveSwitch>();
}

}  // namespace quelmo::lobby
