#pragma once

// A button's way to another scene: `open` loads `sceneName` (by name, replacing the current scene). For
// the scenes that are no part of the demo menu's table: the start flow into the menu, the way from the
// menu into the online world, the fly-past's way back.

#include <string>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXSceneLink : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXSceneLink";
  static void reflect(quelmo::TypeBuilder<KXSceneLink>& t);

  std::string sceneName;

  void open();
};

}  // namespace TarnHeliproject
