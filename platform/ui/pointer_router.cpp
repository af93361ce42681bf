/*
 * Follows each pointer through hover, press, drag and release, and calls the matching hooks on
 * scene objects. move, down and up each build one event, find the object under the position and
 * update the hover chain; down then records the targets that later moves and the release use. The
 * per-pointer state in pointers_ links these calls, so a release without a press sends only hover
 * events. Hooks can run code that changes the scene, so targets are held as Ref and state is
 * updated before the hooks that depend on it.
 */
#include "platform/ui/pointer_router.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/render/camera_component.h"
#include "platform/render/render_system.h"
#include "platform/ui/widget_tree.h"

namespace quelmo::ui {
namespace {

bool holds(const std::vector<Ref<SceneObject>>& chain, const SceneObject* o) {
  return std::any_of(chain.begin(), chain.end(), [&](const Ref<SceneObject>& r) { return r.get() == o; });
}

// The object of the collider under a screen point, seen from the main camera.
SceneObject* worldObjectAt(Engine& engine, Vec2 position) {
  // Needs a physics world and a main camera; without either, nothing in the world is hit. The ray
  // reaches only as far as the camera's far clip plane.
  auto* physics = engine.system<physics::PhysicsSystem>();
  RenderSystem* render = RenderSystem::of(engine);
  Camera* camera = render ? render->mainCamera() : nullptr;
  if (!physics || !camera || !physics->hasWorld()) return nullptr;
  const render::Ray ray = camera->screenPointToRay(position);
  auto hit = physics->raycast(ray.origin, ray.direction, camera->farClipPlane, physics::Triggers::Hit);
  return hit && hit->collider ? &hit->collider->object() : nullptr;
}

}  // namespace

bool PointerRouter::isDown(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.down;
}

// Negative ids are mouse buttons and are left out.
bool PointerRouter::anyFingerDown() const {
  return std::any_of(pointers_.begin(), pointers_.end(),
                     [](const auto& p) { return p.first >= 0 && p.second.down; });
}

// Builds the event and also stores the position as the last one, so it must run once per input: a
// second call would give a zero delta.
PointerEvent PointerRouter::eventFor(Pointer& p, int pointerId, Vec2 position) {
  PointerEvent e;
  e.pointerId = pointerId;
  e.position = position;
  e.delta = p.seen ? position - p.position : Vec2(0.0f);
  e.pressPosition = p.down ? p.pressPosition : position;
  // Mouse ids count down from -1: -1 is button 0 and -2 is button 1. Fingers report 0.
  e.button = pointerId < 0 ? -pointerId - 1 : 0;
  e.fromPointer = true;
  p.seen = true;
  p.position = position;
  return e;
}

SceneObject* PointerRouter::hitAt(Vec2 position, SceneObject* forced) {
  if (forced) return forced;
  if (SceneObject* widget = widgetAt(widgets_.of(engine_.scene()), position)) return widget;
  return worldObjectAt(engine_, position);
}

// An object qualifies only through a component that is active and enabled, so a disabled handler
// lets the search go on to the parents. Hook::Count for `b` means there is no second hook.
SceneObject* PointerRouter::handler(SceneObject* from, Hook a, Hook b) const {
  for (SceneObject* o = from; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      if ((c->typeInfo().hasHook(a) || (b != Hook::Count && c->typeInfo().hasHook(b))) &&
          c->isActiveAndEnabled())
        return o;
    }
  }
  return nullptr;
}

void PointerRouter::deliver(SceneObject& target, Hook hook, const PointerEvent& e) {
  Ref<SceneObject> keep(&target);
  // Index loop: a hook may add components.
  for (size_t i = 0; i < target.components().size(); ++i) {
    // A hook that ran in the previous turn may have destroyed the object, so this is tested before
    // its components are touched again.
    if (!keep) return;
    Component& c = *target.components()[i];
    if (!c.typeInfo().hasHook(hook) || !engine_.mayRun(c)) continue;
    engine_.guarded(c, hookName(hook), [&] {
      switch (hook) {
        case Hook::PointerDown:
          c.onPointerDown(e);
          break;
        case Hook::PointerUp:
          c.onPointerUp(e);
          break;
        case Hook::PointerClick:
          c.onPointerClick(e);
          break;
        case Hook::PointerEnter:
          c.onPointerEnter(e);
          break;
        case Hook::PointerExit:
          c.onPointerExit(e);
          break;
        case Hook::Drag:
          c.onDrag(e);
          break;
        case Hook::EndDrag:
          c.onEndDrag(e);
          break;
        default:
          break;
      }
    });
  }
}

void PointerRouter::hover(Pointer& p, SceneObject* hit, const PointerEvent& e) {
  std::vector<Ref<SceneObject>> chain;
  for (SceneObject* o = hit; o; o = o->parent()) chain.emplace_back(o);
  const std::vector<Ref<SceneObject>> before = p.hovered;
  // The new chain is stored before any hook runs, and the old one is compared from a copy. Moving
  // from a button's label to the button itself exits the label only, as the button is in both
  // chains. Exits come before enters.
  p.hovered = chain;
  for (const auto& r : before)
    if (SceneObject* o = r.get(); o && !holds(chain, o)) deliver(*o, Hook::PointerExit, e);
  for (const auto& r : chain)
    if (SceneObject* o = r.get(); o && !holds(before, o)) deliver(*o, Hook::PointerEnter, e);
}

void PointerRouter::move(int pointerId, Vec2 position, SceneObject* forced) {
  Pointer& p = pointers_[pointerId];
  const PointerEvent e = eventFor(p, pointerId, position);
  hover(p, hitAt(position, forced), e);
  if (!p.down) return;
  SceneObject* drag = p.dragTarget.get();
  if (!drag) return;
  // A move of (3, 4) pixels has length 5 and starts the drag. Once started it lasts until the
  // release, even if the pointer comes back to the press point.
  if (!p.dragging && glm::length(position - p.pressPosition) >= kDragThreshold) p.dragging = true;
  if (p.dragging) deliver(*drag, Hook::Drag, e);
}

void PointerRouter::down(int pointerId, Vec2 position, SceneObject* forced) {
  Pointer& p = pointers_[pointerId];
  PointerEvent e = eventFor(p, pointerId, position);
  SceneObject* hit = hitAt(position, forced);
  hover(p, hit, e);
  // A second press of a pointer already down only updates the hover; the targets of the first
  // press stay.
  if (p.down) return;
  p.down = true;
  p.dragging = false;
  p.pressPosition = position;
  e.pressPosition = position;
  SceneObject* downHandler = handler(hit, Hook::PointerDown);
  p.clickTarget = handler(hit, Hook::PointerClick);
  // An object that handles clicks but not presses still becomes the press target, so it can
  // receive the up event.
  p.pressTarget = downHandler ? downHandler : p.clickTarget.get();
  p.dragTarget = handler(hit, Hook::Drag, Hook::EndDrag);
  if (onPress) onPress(hit);
  if (downHandler) deliver(*downHandler, Hook::PointerDown, e);
}

void PointerRouter::up(int pointerId, Vec2 position, SceneObject* forced) {
  Pointer& p = pointers_[pointerId];
  PointerEvent e = eventFor(p, pointerId, position);
  SceneObject* hit = hitAt(position, forced);
  if (p.down) {
    p.down = false;
    e.pressPosition = p.pressPosition;
    // Targets are copied out and cleared before any hook runs, so a hook that asks isDown sees the
    // pointer as released.
    const Ref<SceneObject> pressed = p.pressTarget, clicked = p.clickTarget, dragged = p.dragTarget;
    const bool wasDragging = p.dragging;
    p.pressTarget.reset();
    p.clickTarget.reset();
    p.dragTarget.reset();
    p.dragging = false;
    if (SceneObject* t = pressed.get()) deliver(*t, Hook::PointerUp, e);
    // A press on a button's label released on its background still clicks, because both lead up to
    // the same handler. A drag does not cancel the click.
    if (SceneObject* c = clicked.get(); c && handler(hit, Hook::PointerClick) == c)
      deliver(*c, Hook::PointerClick, e);
    if (SceneObject* d = dragged.get(); d && wasDragging) deliver(*d, Hook::EndDrag, e);
  }
  // A lifted finger leaves what it was on; the mouse stays over it.
  hover(p, pointerId >= 0 ? nullptr : hit, e);
  // Forgetting the finger makes a later touch with the same id start afresh, with no delta from
  // the old position.
  if (pointerId >= 0) pointers_.erase(pointerId);
}

}  // namespace quelmo::ui
