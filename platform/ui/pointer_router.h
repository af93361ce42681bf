#pragma once

// Internal to platform/ui: turns pointer input into widget pointer events.
//
// Each pointer (the mouse: -1 for its left button; fingers: 0, 1, ...) is followed on its own, so
// several fingers press, drag and release different widgets at once. The widget under a pointer is the
// topmost one that takes the pointer (widgetAt); on no widget, the collider seen under the pointer by
// the scene's main camera (trigger volumes included), so a click reaches a clickable object of the
// world; each event goes to the behaviours of the nearest object,
// from that widget up through its parents, that handle that event (a press on a button's label reaches
// the button).
// - enter / exit: every object of the chain under the pointer (the widget and its parents) that the
//   pointer comes onto / leaves; a finger leaves when it lifts, the mouse stays.
// - down: the handler under the press. up: whoever took the down (else the click handler), wherever
//   the release lands. click: the click handler under the press, when the release lands on the same one.
// - drag: once the pointer has moved kDragThreshold pixels from the press while down, every move goes
//   to the drag handler under the press; end of drag at the release, after up and click.

#include <functional>
#include <map>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"

namespace quelmo::ui {

inline constexpr float kDragThreshold = 5.0f;  // pixels

class WidgetOrder;

class PointerRouter {
 public:
  // `widgets` is the interface's widget order (it outlives the router).
  PointerRouter(Engine& engine, WidgetOrder& widgets) : engine_(engine), widgets_(widgets) {}

  // Positions are screen pixels from the bottom left. `forced` acts on that widget whatever lies at the
  // position (a script's click on a named widget).
  void move(int pointerId, Vec2 position, SceneObject* forced = nullptr);
  void down(int pointerId, Vec2 position, SceneObject* forced = nullptr);
  void up(int pointerId, Vec2 position, SceneObject* forced = nullptr);
  // Forgets every pointer without sending anything (the scene is going).
  void reset() { pointers_.clear(); }
  bool isDown(int pointerId) const;
  bool anyFingerDown() const;

  // Called at each press with the widget pressed (null: the press hit no widget), before the down event.
  std::function<void(SceneObject* pressed)> onPress;

 private:
  struct Pointer {
    bool seen = false;
    bool down = false;
    bool dragging = false;
    Vec2 position{0.0f};
    Vec2 pressPosition{0.0f};
    std::vector<Ref<SceneObject>> hovered;  // the chain under the pointer, widget first
    Ref<SceneObject> pressTarget;
    Ref<SceneObject> clickTarget;
    Ref<SceneObject> dragTarget;
  };

  PointerEvent eventFor(Pointer& p, int pointerId, Vec2 position);
  SceneObject* hitAt(Vec2 position, SceneObject* forced);
  void hover(Pointer& p, SceneObject* hit, const PointerEvent& e);
  // The nearest object from `from` upwards with an enabled component handling `a` (or `b`).
  SceneObject* handler(SceneObject* from, Hook a, Hook b = Hook::Count) const;
  void deliver(SceneObject& target, Hook hook, const PointerEvent& e);

  Engine& engine_;
  WidgetOrder& widgets_;
  std::map<int, Pointer> pointers_;
};

}  // namespace quelmo::ui
