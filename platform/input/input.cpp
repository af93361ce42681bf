/*
 * Turns queued key and pointer events into per-frame state and smoothed axes. queueKey and
 * queueMousePosition just store; pollInput applies what was stored, rebuilds the went-down and
 * went-up sets, then moves the axes towards the keys now held. Key names are lowercased both when
 * queued and when asked about, so the sets hold one spelling per key. Virtual axis values skip the
 * queue and the smoothing and are added when an axis is read.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/scene/json_file.h"

namespace quelmo {

Input::Input(Engine& engine) : engine_(engine) {}

std::string Input::normal(std::string_view key) {
  std::string s(key);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An unreadable file or a wrong outer shape returns false with no axis defined. A bad entry adds a
// problem and loading goes on, so false can also mean that some axes were defined.
bool Input::loadAxes(const std::filesystem::path& file, std::vector<std::string>& problems) {
  std::string error;
  auto json = readJsonFile(file, error);
  if (!json) {
    problems.push_back("input.json: " + error);
    return false;
  }
  if (!json->is_object() || !json->contains("axes") || !(*json)["axes"].is_array()) {
    problems.push_back("input.json: expected {\"axes\": [...]}");
    return false;
  }
  bool ok = true;
  size_t i = 0;
  for (const auto& a : (*json)["axes"]) {
    std::string where = "input.json: axis " + std::to_string(i++);
    if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
      problems.push_back(where + ": needs a \"name\"");
      ok = false;
      continue;
    }
    AxisDefinition d;
    d.name = a["name"].get<std::string>();
    where = "input.json: axis \"" + d.name + "\"";
    for (auto it = a.begin(); it != a.end(); ++it) {
      const std::string& k = it.key();
      const auto& v = it.value();
      auto text = [&](std::string& out) {
        if (v.is_string()) out = v.get<std::string>();
        else {
          problems.push_back(where + ": " + k + ": expected a key name");
          ok = false;
        }
      };
      auto number = [&](float& out) {
        if (v.is_number()) out = v.get<float>();
        else {
          problems.push_back(where + ": " + k + ": expected a number");
          ok = false;
        }
      };
      if (k == "name") continue;
      if (k == "positive") text(d.positive);
      else if (k == "negative") text(d.negative);
      else if (k == "altPositive") text(d.altPositive);
      else if (k == "altNegative") text(d.altNegative);
      else if (k == "sensitivity") number(d.sensitivity);
      else if (k == "gravity") number(d.gravity);
      else if (k == "dead") number(d.dead);
      else if (k == "snap") {
        if (v.is_boolean()) d.snap = v.get<bool>();
        else {
          problems.push_back(where + ": snap: expected true or false");
          ok = false;
        }
      } else {
        problems.push_back(where + ": unknown property \"" + k + "\"");
        ok = false;
      }
    }
    // Defined even if a property was rejected; that property keeps its default, so a sensitivity
    // given as text stays 3.
    defineAxis(d);
  }
  return ok;
}

void Input::defineAxis(AxisDefinition a) {
  // Copied before the move below, which would otherwise empty the string used as the key. Defining
  // a name again replaces the axis and resets its value to 0.
  std::string name = a.name;
  axes_[name] = AxisState{std::move(a), 0};
}

bool Input::getKey(std::string_view key) const { return held_.count(normal(key)) > 0; }
bool Input::getKeyDown(std::string_view key) const { return wentDown_.count(normal(key)) > 0; }
bool Input::getKeyUp(std::string_view key) const { return wentUp_.count(normal(key)) > 0; }

float Input::rawFromKeys(const AxisDefinition& a) const {
  // An unassigned key name is empty and counts as not pressed.
  auto pressed = [&](const std::string& k) { return !k.empty() && held_.count(normal(k)); };
  float v = 0;
  if (pressed(a.positive) || pressed(a.altPositive)) v += 1;
  // Opposite keys held together cancel to 0, which pollInput then treats as nothing pressed.
  if (pressed(a.negative) || pressed(a.altNegative)) v -= 1;
  return v;
}

float Input::getAxis(std::string_view name) const {
  // Axis names, unlike key names, are matched with their case. An axis that has a virtual source
  // but no definition still reads that source.
  auto it = axes_.find(name);
  float v = it == axes_.end() ? 0.0f : it->second.value;
  if (auto vi = virtual_.find(name); vi != virtual_.end()) v += vi->second;
  v = std::clamp(v, -1.0f, 1.0f);
  // The dead zone is tested on the clamped sum, so it also hides a faint virtual value.
  if (it != axes_.end() && std::fabs(v) < it->second.def.dead) v = 0;
  return v;
}

float Input::getAxisRaw(std::string_view name) const {
  auto it = axes_.find(name);
  float v = it == axes_.end() ? 0.0f : rawFromKeys(it->second.def);
  if (auto vi = virtual_.find(name); vi != virtual_.end()) v += vi->second;
  // A held positive key with a virtual 0.5 sums to 1.5 and reads 1; with a virtual -0.5 it reads
  // 0.5.
  return std::clamp(v, -1.0f, 1.0f);
}

float Input::virtualAxis(std::string_view name) const {
  auto vi = virtual_.find(name);
  return vi == virtual_.end() ? 0.0f : std::clamp(vi->second, -1.0f, 1.0f);
}

void Input::queueKey(std::string_view key, bool down) { queued_.emplace_back(normal(key), down); }

void Input::queueMousePosition(Vec2 p) {
  queuedMouse_ = p;
  mouseQueued_ = true;
}

void Input::setVirtualAxis(std::string_view name, float value) {
  // Zero removes the entry, so the map holds just the sources now in use.
  if (value == 0) virtual_.erase(std::string(name));
  else virtual_[std::string(name)] = value;
}

void Input::pollInput() {
  wentDown_.clear();
  wentUp_.clear();
  for (auto& [key, down] : queued_) {
    if (down) {
      // insert reports whether the key was new, so repeated down events for a held key do not
      // count as another press. A key pressed and released within one batch ends up in both
      // wentDown_ and wentUp_ but not in held_.
      if (held_.insert(key).second) wentDown_.insert(key);
    } else if (held_.erase(key)) {
      wentUp_.insert(key);
    }
  }
  queued_.clear();
  // Saved before the queued position is applied; with no new position the delta becomes 0. Several
  // moves in one frame collapse into the last.
  Vec2 before = mouse_;
  if (mouseQueued_) {
    mouse_ = queuedMouse_;
    mouseQueued_ = false;
  }
  mouseDelta_ = mouse_ - before;

  float dt = engine_.deltaTime();
  for (auto& [name, a] : axes_) {
    // Uses held_ as just updated, so a press moves the axis in the same poll.
    float target = rawFromKeys(a.def);
    float& v = a.value;
    if (target == 0) {
      v = moveTowards(v, 0, a.def.gravity * dt);
    } else {
      // With v = 0.8, target -1 and a step of 0.06, snapping gives -0.06 this frame; without it v
      // would be 0.74.
      if (a.def.snap && v * target < 0) v = 0;
      v = moveTowards(v, target, a.def.sensitivity * dt);
    }
  }
}

Input& inputOf(Engine& engine) {
  if (auto* i = engine.system<Input>()) return *i;
  return engine.addSystem(std::make_unique<Input>(engine));
}

}  // namespace quelmo
