/*
 * Two paths lead to scene 1: the routine started in onStart waits out `sec`, and enter() runs on a
 * key press seen in onFrame or on the button drawn in onGui. Of the two, only enter() sets `load`,
 * so the timed path shows no label.
 */
#include "lobby/intro.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/gui_system.h"

using quelmo::ui::GuiRect;

void intro::reflect(quelmo::TypeBuilder<intro>& t) {
  t.field("sec", &intro::sec);
  t.field("guiSkin", &intro::guiSkin);
  t.field("load", &intro::load);
}

void intro::onStart() {
  startRoutine(waitAndPrint(sec));
}

quelmo::Routine intro::waitAndPrint(int32_t seconds) {
  co_await quelmo::wait(seconds);
  log().info("WaitAndPrint " + quelmo::Value(engine().timeSinceStart()).toString());
  engine().loadScene(1);
}

void intro::enter() {
  load = true;
  engine().loadScene(1);
}

void intro::onFrame() {
  const quelmo::Input& in = quelmo::inputOf(engine());
  // Once `load` is set, further key presses are ignored.
  if (!load && (in.getKeyDown("Return") || in.getKeyDown("Keypad Enter"))) enter();
}

void intro::onGui() {
  quelmo::ui::Gui& gui = quelmo::ui::GuiSystem::of(engine()).immediate();
  gui.setSkin(guiSkin);
  // Half the screen, in whole pixels.
  const int w = gui.screenSize().x / 2;
  const int h = gui.screenSize().y / 2;
  // Subtracting half the width centres the button: on 1920x1080, x runs from 885 to 1035 and y
  // from 760 to 810.
  if (gui.button(GuiRect{float(w - 75), float(h + 220), 150, 50}, "ENTER")) enter();
  if (load) gui.label(GuiRect{float(w - 35), float(h + 270), 70, 50}, "LOADING...");
}
