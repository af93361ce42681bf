/*
 * Passes pointer events on a button to another object as a named message. The three pointer
 * handlers each compare their event with useEvent, and the matching one goes on to clickCall,
 * which sends to toSendGameObject. That reference is the shared state: the scene, setTargetUGUI or
 * the search by tag fills it, and the search starts from onStart.
 */
#include "missions/KXUIButtonMessageForUUI.h"

#include "platform/core/engine.h"

namespace TarnHeliproject {

using quelmo::Receiver;
using quelmo::Value;

void KXUIButtonMessageForUUI::reflect(quelmo::TypeBuilder<KXUIButtonMessageForUUI>& t) {
  t.field("useEvent", &KXUIButtonMessageForUUI::useEvent);
  t.field("toSendGameObject", &KXUIButtonMessageForUUI::toSendGameObject);
  t.field("toSendGameObjectTag", &KXUIButtonMessageForUUI::toSendGameObjectTag);
  t.field("includeChildren", &KXUIButtonMessageForUUI::includeChildren);
  t.field("functionToCall", &KXUIButtonMessageForUUI::functionToCall);
  t.field("wantAutoFind", &KXUIButtonMessageForUUI::wantAutoFind);
  t.field("recursiveFinding", &KXUIButtonMessageForUUI::recursiveFinding);
  t.op("clickCall", &KXUIButtonMessageForUUI::clickCall);
  t.op("setTargetUGUI", &KXUIButtonMessageForUUI::setTargetUGUI);
  t.op("reserLinkConnection", &KXUIButtonMessageForUUI::reserLinkConnection);
  t.op("recursiveController", &KXUIButtonMessageForUUI::recursiveController);
}

void KXUIButtonMessageForUUI::onStart() {
  reserLinkConnection();
}

void KXUIButtonMessageForUUI::onPointerDown(const quelmo::PointerEvent&) {
  if (useEvent == _EventType::ButtDown) clickCall();
}

void KXUIButtonMessageForUUI::onPointerUp(const quelmo::PointerEvent&) {
  if (useEvent == _EventType::buttUP) clickCall();
}

void KXUIButtonMessageForUUI::onPointerClick(const quelmo::PointerEvent&) {
  if (useEvent == _EventType::click) clickCall();
}

void KXUIButtonMessageForUUI::clickCall() {
  // With no target the event is dropped without a log line.
  quelmo::SceneObject* target = toSendGameObject.get();
  if (!target) return;
  if (includeChildren) {
    // The argument is this button's own object, which lets one receiving function serve many
    // buttons and tell them apart by name.
    target->broadcastMessage(functionToCall, Value(&object()), Receiver::NotRequired);
  } else {
    target->sendMessage(functionToCall, Value(&object()), Receiver::NotRequired);
  }
}

void KXUIButtonMessageForUUI::setTargetUGUI(quelmo::Ref<quelmo::SceneObject> _target) {
  toSendGameObject = _target;
}

void KXUIButtonMessageForUUI::reserLinkConnection() {
  // Without wantAutoFind the target set in the scene is left as it is.
  if (!wantAutoFind) return;
  if (!recursiveFinding) {
    // Overwrites the earlier target even when no object has the tag, which leaves the reference
    // empty.
    toSendGameObject = engine().findWithTag(toSendGameObjectTag);
    return;
  }
  // The first attempt comes after a second, not at once. The name must stay the same as the one
  // cancelled in recursiveController, or the polling would go on after a find.
  invokeRepeating("recursiveController", 1.0f, 1.0f);
}

void KXUIButtonMessageForUUI::recursiveController() {
  toSendGameObject = engine().findWithTag(toSendGameObjectTag);
  if (toSendGameObject) cancelInvoke("recursiveController");
}

}  // namespace TarnHeliproject
