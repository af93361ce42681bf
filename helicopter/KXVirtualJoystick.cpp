/*
 * Tracks one press through a single pointer id: onPointerDown claims it, onDrag and onPointerUp
 * act only for that id, and centre() gives it up. A position passes through follow(), which limits
 * the offset and moves the knob, and then through feed(), which writes the axes when the value has
 * changed.
 */
#include "helicopter/KXVirtualJoystick.h"

#include <stdexcept>

#include "platform/core/type_registry.h"
#include "platform/input/input.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXVirtualJoystick::reflect(TypeBuilder<KXVirtualJoystick>& t) {
  t.field("knob", &KXVirtualJoystick::knob);
  t.field("radius", &KXVirtualJoystick::radius);
  t.field("horizontalAxis", &KXVirtualJoystick::horizontalAxis);
  t.field("verticalAxis", &KXVirtualJoystick::verticalAxis);
  t.field("value", &KXVirtualJoystick::value);
}

void KXVirtualJoystick::onPointerDown(const PointerEvent& e) {
  if (pointer_ != kNoPointer) return;  // already held by another finger
  pointer_ = e.pointerId;
  follow(e);
}

void KXVirtualJoystick::onDrag(const PointerEvent& e) {
  if (e.pointerId == pointer_) follow(e);
}

void KXVirtualJoystick::onPointerUp(const PointerEvent& e) {
  if (e.pointerId == pointer_) centre();
}

void KXVirtualJoystick::onDisable() {
  centre();
}

void KXVirtualJoystick::onDestroy() {
  centre();
}

void KXVirtualJoystick::follow(const PointerEvent& e) {
  // Written as a negation so that NaN is refused as well, before the radius is used as a divisor
  // below.
  if (!(radius > 0))
    throw std::runtime_error(object().path() + ": KXVirtualJoystick.radius must be above 0, is " +
                             std::to_string(radius));
  auto* pad = object().getComponent<ui::RectTransform>();
  if (!pad)
    throw std::runtime_error(object().path() + ": KXVirtualJoystick needs a RectTransform on its pad");
  if (!e.fromPointer) return;
  const auto local = pad->screenToLocal(e.position);
  if (!local) return;  // the pad is seen edge on
  const render::Rect r = pad->rect();
  Vec2 offset = *local - Vec2(r.x + r.width / 2, r.y + r.height / 2);
  // Scaling the whole vector keeps its direction: with radius 70, an offset of (105, 0) becomes
  // (70, 0) and feed() receives (1, 0).
  if (const float length = glm::length(offset); length > radius) offset *= radius / length;
  if (ui::RectTransform* k = knob.get()) k->setAnchoredPosition(offset);
  feed(offset / radius);
}

void KXVirtualJoystick::centre() {
  // Repeated calls, as when disabling is followed by destruction, reach feed() with an unchanged
  // zero and write no axis.
  pointer_ = kNoPointer;
  if (ui::RectTransform* k = knob.get()) k->setAnchoredPosition(Vec2(0.0f));
  feed(Vec2(0.0f));
}

void KXVirtualJoystick::feed(Vec2 v) {
  // Nothing to undo when the joystick was never moved; this keeps a pad that is hidden from the start
  // (desktop) from touching the input at all.
  if (v == value) return;
  value = v;
  Input& in = inputOf(engine());
  in.setVirtualAxis(horizontalAxis, v.x);
  in.setVirtualAxis(verticalAxis, v.y);
}

}  // namespace TarnHeliproject
