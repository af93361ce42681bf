#pragma once

// The bridge from an on-screen button to a game behaviour: it listens to one kind of pointer event on
// its button and sends the named message `functionToCall`, with the button's scene object, to its
// target (and, with includeChildren, to the target's descendants). No receiver is required.
//
// The target is set in the scene, handed over by setTargetUGUI, or found by tag when the behaviour
// starts (wantAutoFind): at once, or with recursiveFinding by polling once a second until an object
// with the tag exists. A target destroyed since leaves the bridge without one, silently, until
// setTargetUGUI or reserLinkConnection.

#include <string>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

enum class _EventType : int32_t {
  click = 0,     // press and release on the button
  buttUP = 1,    // release of a press on the button
  ButtDown = 2,  // press on the button
};

class KXUIButtonMessageForUUI : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXUIButtonMessageForUUI";
  static void reflect(quelmo::TypeBuilder<KXUIButtonMessageForUUI>& t);

  _EventType useEvent = _EventType::click;
  quelmo::Ref<quelmo::SceneObject> toSendGameObject;
  std::string toSendGameObjectTag = "GameController";
  bool includeChildren = false;
  std::string functionToCall = "myFunction";
  bool wantAutoFind = false;
  bool recursiveFinding = false;

  void onStart() override;
  void onPointerDown(const quelmo::PointerEvent&) override;
  void onPointerUp(const quelmo::PointerEvent&) override;
  void onPointerClick(const quelmo::PointerEvent&) override;

  void clickCall();
  void setTargetUGUI(quelmo::Ref<quelmo::SceneObject> _target);
  void reserLinkConnection();
  void recursiveController();
};

}  // namespace TarnHeliproject
