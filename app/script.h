#pragma once

// The headless runner's scripts: a JSON list of timed actions.
//   [ {"at": 1.0, "key": "W", "down": true}, {"at": 1.5, "click": "ButtonName"},
//     {"at": 2.0, "press": "ButtonName"}, {"at": 2.4, "release": "ButtonName"},
//     {"at": 2.0, "click-at": [640, 360]}, {"at": 4.0, "type": "InputFieldObject", "text": "Pilot 7"},
//     {"at": 5.0, "call": "Object Name", "op": "SelectVehicle", "arg": 3},
//     {"at": 6.0, "call": "Object Name", "op": "gotButtonClick", "object": "ButtonGameHeliReal"},
//     {"at": 7.0, "drag": "Joystick", "by": [60, -40], "over": 0.5},
//     {"at": 8.0, "drag-at": [300, 200], "by": [120, 0], "over": 1} ]
// A drag presses a pointer of its own at the widget's centre (or the pixel, top-left origin), moves it
// in a straight line by `by` pixels (x right, y down) over `over` seconds, one step a frame, and
// releases it at the end (after `over` seconds; 0 moves and releases in the press's frame). Drags may
// overlap, like two fingers.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace quelmo::app {

struct ScriptAction {
  enum class Kind { Key, Click, Press, Release, ClickAt, Type, Call, Drag, DragAt };
  double at = 0;
  Kind kind = Kind::Key;
  std::string target;  // key name, object name
  bool down = true;
  float x = 0, y = 0;      // click-at, drag-at: the pixel
  float byX = 0, byY = 0;  // drag: the move in pixels
  double over = 0.5;       // drag: seconds from press to release
  std::string text;        // typed text, or the operation of a call
  Value arg;               // call argument (an "object" argument holds its name until run)
  std::string objectArg;
};

// Parses a script; on failure returns nothing and names the entry and what was wrong.
std::optional<std::vector<ScriptAction>> parseScript(const nlohmann::json& j, std::string& error);

// Plays a script: each action is applied at the first frame whose game time has reached its "at".
class ScriptPlayer : public EngineSystem {
 public:
  ScriptPlayer(Engine& engine, std::vector<ScriptAction> actions);
  void pollInput() override;

 private:
  struct Drag {
    int pointer;
    float x, y, byX, byY;
    double start, over;
  };
  void apply(const ScriptAction& a);
  void startDrag(const ScriptAction& a);
  void moveDrags();
  Engine& engine_;
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  std::vector<Drag> drags_;
  int nextPointer_ = 0;
};

}  // namespace quelmo::app
