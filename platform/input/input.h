#pragma once

// Keys, the mouse, named axes and virtual axes. Events (from the window, the headless runner's script or
// a test) are queued and take effect at the frame's input poll, so "went down this frame" is exact.
// Keys are named as SDL names them ("W", "Space", "Up", "Left Shift"), plus "Mouse0".."Mouse2"; names
// are compared without regard to case.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"

namespace quelmo {

// A named axis of content/input.json:
//   {"axes": [{"name": "Vertical", "positive": "W", "negative": "S", "altPositive": "Up",
//              "altNegative": "Down", "sensitivity": 3, "gravity": 3, "dead": 0.001, "snap": true}]}
struct AxisDefinition {
  std::string name;
  std::string positive, negative, altPositive, altNegative;
  float sensitivity = 3;  // units per second towards the pressed direction
  float gravity = 3;      // units per second back to 0 when nothing is pressed
  float dead = 0.001f;    // values of smaller magnitude read as 0
  bool snap = true;       // pressing the opposite direction jumps to 0 first
};

class Input : public EngineSystem {
 public:
  explicit Input(Engine& engine);

  // Reads axis definitions; problems are appended as "input.json: ..." texts.
  bool loadAxes(const std::filesystem::path& file, std::vector<std::string>& problems);
  void defineAxis(AxisDefinition a);

  // Queries (valid for the whole frame).
  bool getKey(std::string_view key) const;
  bool getKeyDown(std::string_view key) const;
  bool getKeyUp(std::string_view key) const;
  bool anyKeyDown() const { return !wentDown_.empty(); }
  // Smoothed axis in -1..1 (with a virtual axis source added); 0 for unknown names.
  float getAxis(std::string_view name) const;
  // Unsmoothed: -1, 0 or 1 from keys, plus the virtual source.
  float getAxisRaw(std::string_view name) const;
  // The virtual source's value alone (the on-screen joystick), clamped to -1..1, whatever keys are
  // held; 0 when nothing feeds it. Touch controls read this so that keys never steer them.
  float virtualAxis(std::string_view name) const;
  // Pointer in screen pixels, origin bottom left, y up.
  Vec2 mousePosition() const { return mouse_; }
  Vec2 mouseDelta() const { return mouseDelta_; }
  bool mouseButton(int b) const { return getKey("Mouse" + std::to_string(b)); }
  bool mouseButtonDown(int b) const { return getKeyDown("Mouse" + std::to_string(b)); }

  // Feeding: keys and the pointer take effect at the next input poll.
  void queueKey(std::string_view key, bool down);
  void queueMousePosition(Vec2 pixelsBottomLeft);
  // A virtual axis source (on-screen joystick): read at once, and added to the named axis until changed.
  void setVirtualAxis(std::string_view name, float value);

  void pollInput() override;

 private:
  static std::string normal(std::string_view key);
  struct AxisState {
    AxisDefinition def;
    float value = 0;
  };
  float rawFromKeys(const AxisDefinition& a) const;

  Engine& engine_;
  std::set<std::string> held_, wentDown_, wentUp_;
  std::vector<std::pair<std::string, bool>> queued_;
  std::map<std::string, AxisState, std::less<>> axes_;
  std::map<std::string, float, std::less<>> virtual_;
  Vec2 mouse_{0}, queuedMouse_{0}, mouseDelta_{0};
  bool mouseQueued_ = false;
};

// The engine's input system, added on first use.
Input& inputOf(Engine& engine);

}  // namespace quelmo
