/*
 * Runs an on-screen panel from interface events: the slider scales the content, the button hides
 * or shows it, and drags move the panel's rectangle. The start step picks the camera that the drag
 * handlers then use both to convert the pointer's position and to receive the "gotDrag" messages,
 * so it has to run before the first drag.
 */
#include "missions/KXDrawContainerControl.h"

#include "platform/render/render_system.h"

namespace TarnHeliproject {

using quelmo::Receiver;
using quelmo::Value;

void KXDrawContainerControl::reflect(quelmo::TypeBuilder<KXDrawContainerControl>& t) {
  t.field("imageHideContainer", &KXDrawContainerControl::imageHideContainer);
  t.field("spriteHide", &KXDrawContainerControl::spriteHide);
  t.field("spriteView", &KXDrawContainerControl::spriteView);
  t.field("containerToHide", &KXDrawContainerControl::containerToHide);
  t.field("rectToDrag", &KXDrawContainerControl::rectToDrag);
  t.field("cam", &KXDrawContainerControl::cam);
  t.field("currentCam", &KXDrawContainerControl::currentCam);
  t.op("onSliderZoomChange", &KXDrawContainerControl::onSliderZoomChange);
  t.op("gotHideShowContailnerButton", &KXDrawContainerControl::gotHideShowContailnerButton);
}

void KXDrawContainerControl::onStart() {
  // Drawn above its siblings.
  object().setAsLastSibling();
  quelmo::RenderSystem* rendering = quelmo::RenderSystem::of(engine());
  // A camera set in content wins; otherwise the main camera is taken, or none when the engine has
  // no render system.
  currentCam = cam ? cam : quelmo::Ref<quelmo::Camera>(rendering ? rendering->mainCamera() : nullptr);
}

// The scale is replaced, not multiplied, so 2 followed by 1 brings back scale 1. Depth stays at 1.
void KXDrawContainerControl::onSliderZoomChange(float val) {
  containerToHide->transform().setLocalScale(quelmo::Vec3(val, val, 1.0f));
}

void KXDrawContainerControl::gotHideShowContailnerButton(quelmo::Ref<quelmo::SceneObject>) {
  quelmo::ui::Image& button = *imageHideContainer;
  log().info("[KXDrawContainerControl] gotHideShowContailnerButton : " + button.sprite.name);
  // The sprite's name is the only record of the state, so `spriteHide` must be named "Windowed";
  // any other name counts as hidden and the press shows the content.
  if (button.sprite.name == kShownSpriteName) {
    button.sprite = spriteView;
    containerToHide->setActive(false);
  } else {
    button.sprite = spriteHide;
    containerToHide->setActive(true);
  }
}

void KXDrawContainerControl::onDrag(const quelmo::PointerEvent& e) {
  currentCam->object().sendMessage("gotDrag", Value(false), Receiver::NotRequired);
  // A drag that did not come from a pointer still notifies the camera, but leaves the panel where
  // it is.
  if (!e.fromPointer) return;
  // With the interface's camera the point lies on the canvas, so the pivot jumps under the pointer; the
  // panel keeps its depth.
  const quelmo::Vec3 p = currentCam->screenToWorldPoint(quelmo::Vec3(e.position, 0.0f));
  quelmo::Transform& t = rectToDrag->transform();
  t.setPosition(quelmo::Vec3(p.x, p.y, t.position().z));
}

void KXDrawContainerControl::onEndDrag(const quelmo::PointerEvent&) {
  log().info("Got end drag");
  // Sent for any drag end, whether or not a pointer caused it, so that each run of false messages
  // is closed by a true.
  currentCam->object().sendMessage("gotDrag", Value(true), Receiver::NotRequired);
}

}  // namespace TarnHeliproject
