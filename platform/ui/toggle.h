#pragma once

// An on/off switch: a click flips isOn, shows or hides its `graphic` (the check mark) and calls its
// onValueChanged bindings ("dynamic" passes the new state).

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/image.h"
#include "platform/ui/widget_binding.h"

namespace quelmo::ui {

class Toggle : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Toggle";
  static void reflect(TypeBuilder<Toggle>& t);

  bool isOn = false;
  bool interactable = true;
  Ref<Image> graphic;
  std::vector<WidgetBinding> onValueChanged;

  // Sets the state; the bindings run when it changes.
  void setIsOn(bool on);

  void onCreate() override;
  void onPointerClick(const PointerEvent&) override;

 private:
  void showState();
};

}  // namespace quelmo::ui
