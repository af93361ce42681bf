/*
 * Stops and restarts the game from a key or from named operations, with a panel shown to match.
 * The engine's own paused flag is the only state: pause and resume set it and togglePause reads
 * it, so the menu holds no copy that could disagree with the engine.
 */
#include "missions/KXPauseMenu.h"

#include "platform/input/input.h"

namespace TarnHeliproject {

void KXPauseMenu::reflect(quelmo::TypeBuilder<KXPauseMenu>& t) {
  t.field("panel", &KXPauseMenu::panel);
  t.field("menuScene", &KXPauseMenu::menuScene);
  t.field("key", &KXPauseMenu::key);
  t.op("pause", &KXPauseMenu::pause);
  t.op("resume", &KXPauseMenu::resume);
  t.op("togglePause", &KXPauseMenu::togglePause);
  t.op("backToMenu", &KXPauseMenu::backToMenu);
  t.op("quitGame", &KXPauseMenu::quitGame);
}

void KXPauseMenu::onStart() {
  show(false);
}

void KXPauseMenu::onFrame() {
  if (quelmo::inputOf(engine()).getKeyDown(key)) togglePause();
}

void KXPauseMenu::onDestroy() {
  // A menu that goes while it holds the game (not by a scene load, which unpauses) lets it go.
  if (engine().paused()) engine().setPaused(false);
}

void KXPauseMenu::show(bool on) {
  // Without a panel the menu still pauses and resumes, only with nothing to see.
  if (quelmo::SceneObject* p = panel.get()) p->setActive(on);
}

void KXPauseMenu::pause() {
  engine().setPaused(true);
  show(true);
  log().info("Paused");
}

void KXPauseMenu::resume() {
  engine().setPaused(false);
  show(false);
  log().info("Resumed");
}

void KXPauseMenu::togglePause() {
  if (engine().paused())
    resume();
  else
    pause();
}

void KXPauseMenu::backToMenu() {
  // No resume is needed first, since loading a scene ends the pause.
  engine().loadScene(menuScene);
}

void KXPauseMenu::quitGame() {
  log().info("Quit from the pause menu");
  engine().quit();
}

}  // namespace TarnHeliproject
