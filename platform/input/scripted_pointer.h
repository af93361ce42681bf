#pragma once

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"

namespace quelmo {

// What the headless runner's script may do to the interface. The interface system implements it; with
// none installed, pointer actions are reported as unavailable.
class ScriptedPointer : public EngineSystem {
 public:
  // Press and release on the widget of the named object.
  virtual bool click(const std::string& objectName, std::string& error) = 0;
  virtual bool press(const std::string& objectName, std::string& error) = 0;
  virtual bool release(const std::string& objectName, std::string& error) = 0;
  // Press and release at a pixel, origin top left; reaches immediate-mode buttons and widgets.
  virtual bool clickAt(float x, float y, std::string& error) = 0;
  // Types into the input field of the named object and ends the edit.
  virtual bool type(const std::string& objectName, const std::string& text, std::string& error) = 0;
  // The centre of the named widget on the screen, in pixels from the top left.
  virtual bool widgetCentre(const std::string& objectName, float& x, float& y, std::string& error) = 0;
  // A pointer of the script's own, apart from the mouse and the fingers (ids kFirstScriptPointer and
  // up), in pixels from the top left: pressed where it lands, moved while down (the widget pressed
  // gets the drag), released. A press off the screen is refused; moves are clamped onto it.
  static constexpr int kFirstScriptPointer = 50;
  virtual bool pointerDownAt(int pointerId, float x, float y, std::string& error) = 0;
  virtual void pointerMoveTo(int pointerId, float x, float y) = 0;
  virtual void pointerUpAt(int pointerId, float x, float y) = 0;
};

}  // namespace quelmo
