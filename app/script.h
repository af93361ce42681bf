#pragma once

// The headless runner's scripts: a JSON list of timed actions.
//   [ {"at": 1.0, "key": "W", "down": true}, {"at": 1.5, "click": "ButtonName"},
//     {"at": 2.0, "press": "ButtonName"}, {"at": 2.4, "release": "ButtonName"},
//     {"at": 2.0, "click-at": [640, 360]}, {"at": 4.0, "type": "InputFieldObject", "text": "Pilot 7"},
//     {"at": 5.0, "call": "Object Name", "op": "SelectVehicle", "arg": 3},
//     {"at": 6.0, "call": "Object Name", "op": "gotButtonClick", "object": "ButtonGameHeliReal"} ]

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace quelmo::app {

struct ScriptAction {
  enum class Kind { Key, Click, Press, Release, ClickAt, Type, Call };
  double at = 0;
  Kind kind = Kind::Key;
  std::string target;  // key name, object name
  bool down = true;
  float x = 0, y = 0;
  std::string text;    // typed text, or the operation of a call
  Value arg;           // call argument (an "object" argument holds its name until run)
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
  void apply(const ScriptAction& a);
  Engine& engine_;
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
};

}  // namespace quelmo::app
