#pragma once

// The end of the scripted fly-past: `duration` seconds after the scene starts it shows `endPanel`, and
// `returnAfter` seconds later (0: never) it loads `returnScene`. `replay` watches it again.

#include <string>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXFlyPastDirector : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXFlyPastDirector";
  static void reflect(quelmo::TypeBuilder<KXFlyPastDirector>& t);

  float duration = 20;
  quelmo::Ref<quelmo::SceneObject> endPanel;
  float returnAfter = 10;
  std::string returnScene = "Menu";

  void replay();

  void onStart() override;

 private:
  [[nodiscard]] quelmo::Routine run();
};

}  // namespace TarnHeliproject
