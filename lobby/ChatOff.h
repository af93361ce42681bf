#pragma once

// Hides the chat panel while the vehicle selector is open, and tells the car dashboard so.

#include "platform/core/behaviour.h"

class ChatOff : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "ChatOff";
  static void reflect(quelmo::TypeBuilder<ChatOff>& t);

  quelmo::Ref<quelmo::SceneObject> rccanva;  // carries the car dashboard
  quelmo::Ref<quelmo::SceneObject> chat;

  void chatOff();
  void chatOn();
};
