#pragma once

// The pause menu of a scene. Escape (or the on-screen pause button, bound to `pause`) stops game time
// and shows `panel`; Escape again or RESUME (`resume`) goes on; MENU (`backToMenu`) loads `menuScene`;
// QUIT (`quitGame`) ends the game. While paused every frame still runs, so the menu takes keys and
// clicks, but nothing moves, no routine or invocation comes due, and physics stands still. A scene load
// ends the pause.
//
// In content: {"type": "KXPauseMenu", "fields": {"panel": {"ref": "PauseCanvas/PausePanel"}}}

#include <string>

#include "platform/core/engine.h"

namespace TarnHeliproject {

class KXPauseMenu : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXPauseMenu";
  static void reflect(quelmo::TypeBuilder<KXPauseMenu>& t);

  // --- fields (content names) ---
  quelmo::Ref<quelmo::SceneObject> panel;  // shown while paused
  std::string menuScene = "Menu";
  std::string key = "Escape";

  // --- operations (by name) ---
  void pause();
  void resume();
  void togglePause();
  void backToMenu();
  void quitGame();

  bool paused() const { return engine().paused(); }

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  void show(bool on);
};

}  // namespace TarnHeliproject
