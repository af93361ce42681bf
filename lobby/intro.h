#pragma once

// The start screen. It moves on to the scene of build index 1 by itself after `sec` seconds, or at once
// when the player presses its "ENTER" button, or the keyboard's Return (or the keypad's Enter), which
// presses the button; while that load is on its way it shows "LOADING...".

#include "platform/core/behaviour.h"
#include "platform/ui/gui_fields.h"

class intro : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "intro";
  static void reflect(quelmo::TypeBuilder<intro>& t);

  int32_t sec = 0;              // seconds before the screen moves on by itself
  quelmo::ui::GuiSkin guiSkin;  // look of the button and the label
  bool load = false;            // set once "ENTER" has been pressed

  void onStart() override;
  void onFrame() override;
  void onGui() override;

 private:
  void enter();
  [[nodiscard]] quelmo::Routine waitAndPrint(int32_t seconds);
};
