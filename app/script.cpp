/*
 * Plays a JSON list of timed actions into a running engine. parseScript checks and sorts the list
 * up front, and one bad entry refuses the whole script, so ScriptPlayer only needs an index that
 * moves forward. On each poll it first advances the drags under way, then applies the actions that
 * have come due: keys go to the input system, pointer actions to ScriptedPointer, calls to scene
 * objects. Drags alone last over several frames, so they are kept in a list that startDrag fills
 * and moveDrags empties. A failure during play is logged and the script carries on.
 */
#include "app/script.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/input/scripted_pointer.h"

namespace quelmo::app {

std::optional<std::vector<ScriptAction>> parseScript(const nlohmann::json& j, std::string& error) {
  if (!j.is_array()) {
    error = "a script is a JSON list of actions";
    return std::nullopt;
  }
  std::vector<ScriptAction> out;
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    // The index counts from 0, so the third entry is reported as "action 2".
    std::string where = "action " + std::to_string(i) + ": ";
    if (!e.is_object()) {
      error = where + "expected an object";
      return std::nullopt;
    }
    if (!e.contains("at") || !e["at"].is_number() || e["at"].get<double>() < 0) {
      error = where + "needs \"at\": a time in seconds, 0 or more";
      return std::nullopt;
    }
    ScriptAction a;
    a.at = e["at"].get<double>();
    // Exactly one kind may be present, which is why the order of the branches below doesn't
    // matter.
    int kinds = 0;
    // The key must be known to exist before this is called: indexing a const JSON object with a
    // missing key is undefined behaviour.
    auto str = [&](const char* k, std::string& out) {
      if (!e[k].is_string()) {
        error = where + "\"" + k + "\" must be a string";
        return false;
      }
      out = e[k].get<std::string>();
      return true;
    };
    for (const char* k : {"key", "click", "press", "release", "click-at", "type", "call", "drag", "drag-at"})
      if (e.contains(k)) ++kinds;
    if (kinds != 1) {
      error = where + "needs exactly one of key, click, press, release, click-at, type, call, drag, drag-at";
      return std::nullopt;
    }
    // Has the same precondition as `str`. Both numbers are checked before either output is
    // written.
    auto pixelPair = [&](const char* k, float& x, float& y, const char* what) {
      const auto& p = e[k];
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
        error = where + "\"" + k + "\" must be " + what;
        return false;
      }
      x = p[0].get<float>();
      y = p[1].get<float>();
      return true;
    };
    if (e.contains("key")) {
      a.kind = ScriptAction::Kind::Key;
      if (!str("key", a.target)) return std::nullopt;
      // There is no default here: a script must say whether the key goes down or up.
      if (!e.contains("down") || !e["down"].is_boolean()) {
        error = where + "a key action needs \"down\": true or false";
        return std::nullopt;
      }
      a.down = e["down"].get<bool>();
    } else if (e.contains("click")) {
      a.kind = ScriptAction::Kind::Click;
      if (!str("click", a.target)) return std::nullopt;
    } else if (e.contains("press")) {
      a.kind = ScriptAction::Kind::Press;
      if (!str("press", a.target)) return std::nullopt;
    } else if (e.contains("release")) {
      a.kind = ScriptAction::Kind::Release;
      if (!str("release", a.target)) return std::nullopt;
    } else if (e.contains("click-at")) {
      a.kind = ScriptAction::Kind::ClickAt;
      if (!pixelPair("click-at", a.x, a.y, "[x, y] in pixels")) return std::nullopt;
    } else if (e.contains("drag") || e.contains("drag-at")) {
      if (e.contains("drag")) {
        a.kind = ScriptAction::Kind::Drag;
        if (!str("drag", a.target)) return std::nullopt;
      } else {
        a.kind = ScriptAction::Kind::DragAt;
        if (!pixelPair("drag-at", a.x, a.y, "[x, y] in pixels")) return std::nullopt;
      }
      if (!e.contains("by")) {
        error = where + "a drag needs \"by\": [dx, dy] in pixels";
        return std::nullopt;
      }
      if (!pixelPair("by", a.byX, a.byY, "[dx, dy] in pixels")) return std::nullopt;
      // Without "over" the action keeps the default duration from ScriptAction. Zero is allowed
      // and makes the drag finish in the frame of its press.
      if (e.contains("over")) {
        if (!e["over"].is_number() || !(e["over"].get<double>() >= 0) || !(e["over"].get<double>() < 1e6)) {
          error = where + "\"over\" must be the drag's seconds, 0 or more";
          return std::nullopt;
        }
        a.over = e["over"].get<double>();
      }
    } else if (e.contains("type")) {
      a.kind = ScriptAction::Kind::Type;
      if (!str("type", a.target)) return std::nullopt;
      if (!e.contains("text") || !str("text", a.text)) {
        error = where + "a type action needs \"text\": a string";
        return std::nullopt;
      }
    } else {
      a.kind = ScriptAction::Kind::Call;
      if (!str("call", a.target)) return std::nullopt;
      if (!e.contains("op") || !str("op", a.text)) {
        error = where + "a call needs \"op\": an operation name";
        return std::nullopt;
      }
      if (e.contains("arg") && e.contains("object")) {
        error = where + "a call takes \"arg\" or \"object\", not both";
        return std::nullopt;
      }
      if (e.contains("arg")) {
        const auto& v = e["arg"];
        // Integers are tested first because is_number is true for them as well: 3 becomes an
        // int32_t Value, 3.0 a float one.
        if (v.is_number_integer())
          a.arg = Value(v.get<int32_t>());
        else if (v.is_number())
          a.arg = Value(v.get<float>());
        else if (v.is_string())
          a.arg = Value(v.get<std::string>());
        else if (v.is_boolean())
          a.arg = Value(v.get<bool>());
        else {
          error = where + "\"arg\" must be an integer, a number or a string";
          return std::nullopt;
        }
      }
      if (e.contains("object") && !str("object", a.objectArg)) return std::nullopt;
    }
    out.push_back(std::move(a));
  }
  // pollInput stops at the first action not yet due, so it needs ascending times. The stable sort
  // keeps actions with equal times in their written order, such as a press and a release both at
  // 1.
  std::stable_sort(out.begin(), out.end(),
                   [](const ScriptAction& x, const ScriptAction& y) { return x.at < y.at; });
  return out;
}

// Keeps a reference to the engine, which must outlive the player. The actions must already be
// sorted by time, as parseScript returns them.
ScriptPlayer::ScriptPlayer(Engine& engine, std::vector<ScriptAction> actions)
    : engine_(engine), actions_(std::move(actions)) {}

void ScriptPlayer::pollInput() {
  // Actions are due at the first frame whose time has reached them (with half a nanosecond of slack
  // for times written in decimal). Frame time, pauses included: a paused game still takes clicks.
  moveDrags();
  // Several actions can come due in one frame and are applied in order, each once. An action at
  // 2.5 is due from a clock reading of 2499999999 ns.
  while (next_ < actions_.size() &&
         engine_.clockTimeNs() + 1 >= static_cast<int64_t>(actions_[next_].at * 1e9)) {
    apply(actions_[next_]);
    ++next_;
  }
}

// Presses at the widget's centre for Drag or at the given pixel for DragAt, then records the drag
// for moveDrags to continue. If the press fails, nothing is recorded, so no move or release
// follows.
void ScriptPlayer::startDrag(const ScriptAction& a) {
  auto* pointer = engine_.system<ScriptedPointer>();
  if (!pointer) {
    engine_.log().error("script: no interface to act on in this run");
    return;
  }
  std::string error;
  float x = a.x, y = a.y;
  if (a.kind == ScriptAction::Kind::Drag && !pointer->widgetCentre(a.target, x, y, error)) {
    engine_.log().error("script: drag: " + error);
    return;
  }
  // Each drag gets a pointer id of its own, so several can overlap. The counter advances even if
  // the press then fails, so an id is not used twice.
  const int id = ScriptedPointer::kFirstScriptPointer + nextPointer_++;
  if (!pointer->pointerDownAt(id, x, y, error)) {
    engine_.log().error("script: drag: " + error);
    return;
  }
  // The start is the time of the frame that made the press, not the scripted time, so a late frame
  // doesn't shorten the drag.
  drags_.push_back(Drag{id, x, y, a.byX, a.byY, engine_.clockTime(), a.over});
  // A drag of no time ends in the frame of its press.
  if (a.over <= 0) moveDrags();
}

// Works out each position anew from the press point and the elapsed time, so calling it twice in
// one frame gives the same positions and rounding errors don't build up.
void ScriptPlayer::moveDrags() {
  auto* pointer = engine_.system<ScriptedPointer>();
  if (!pointer) return;
  const double now = engine_.clockTime();
  for (auto it = drags_.begin(); it != drags_.end();) {
    const Drag& d = *it;
    const double elapsed = now - d.start;
    if (elapsed <= 0 && d.over > 0) {  // the press's own frame
      ++it;
      continue;
    }
    // With byX 100, over 0.5 and a start at 2.0, time 2.25 gives f = 0.5 and a move of 50 pixels;
    // at 2.6 the ratio 1.2 is cut to 1, so the drag ends on exactly 100. The test on `over` avoids
    // dividing by zero.
    const float f = d.over > 0 ? static_cast<float>(std::min(1.0, elapsed / d.over)) : 1.0f;
    const float x = d.x + d.byX * f, y = d.y + d.byY * f;
    pointer->pointerMoveTo(d.pointer, x, y);
    if (f >= 1.0f) {
      pointer->pointerUpAt(d.pointer, x, y);
      // `d` refers to the element erased here and must not be used afterwards; erase returns the
      // next one to visit.
      it = drags_.erase(it);
    } else {
      ++it;
    }
  }
}

// Runs one action. pollInput moves on whatever the outcome, so a failed action is logged and not
// tried again.
void ScriptPlayer::apply(const ScriptAction& a) {
  auto& log = engine_.log();
  auto* pointer = engine_.system<ScriptedPointer>();
  std::string error;
  // Logs the missing interface itself and leaves `error` empty, which keeps the last line of this
  // method from reporting the same failure twice.
  auto needPointer = [&]() {
    if (!pointer) log.error("script: no interface to act on in this run");
    return pointer != nullptr;
  };
  bool ok = true;
  switch (a.kind) {
    case ScriptAction::Kind::Key:
      // Needs no ScriptedPointer, so keys also work in a run without an interface.
      inputOf(engine_).queueKey(a.target, a.down);
      break;
    case ScriptAction::Kind::Click:
      ok = needPointer() && pointer->click(a.target, error);
      break;
    case ScriptAction::Kind::Press:
      ok = needPointer() && pointer->press(a.target, error);
      break;
    case ScriptAction::Kind::Release:
      ok = needPointer() && pointer->release(a.target, error);
      break;
    case ScriptAction::Kind::ClickAt:
      ok = needPointer() && pointer->clickAt(a.x, a.y, error);
      break;
    case ScriptAction::Kind::Type:
      ok = needPointer() && pointer->type(a.target, a.text, error);
      break;
    case ScriptAction::Kind::Drag:
    case ScriptAction::Kind::DragAt:
      // startDrag logs its own failures, hence the direct return.
      startDrag(a);
      return;
    case ScriptAction::Kind::Call: {
      // Names are looked up when the call comes due, not at parsing, so a script can name objects
      // that appear only during the run.
      SceneObject* o = engine_.find(a.target);
      if (!o) {
        log.error("script: no active object \"" + a.target + "\" to call " + a.text + " on");
        return;
      }
      Value arg = a.arg;
      // An empty name means no object was given, and the plain "arg" value is passed on.
      // parseScript has already refused entries holding both.
      if (!a.objectArg.empty()) {
        SceneObject* argObject = engine_.find(a.objectArg);
        if (!argObject) {
          log.error("script: no active object \"" + a.objectArg + "\" to pass to " + a.text);
          return;
        }
        arg = Value(argObject);
      }
      engine_.callOperationOn(*o, a.text, arg);
      return;
    }
  }
  if (!ok && !error.empty()) log.error("script: " + error);
}

}  // namespace quelmo::app
