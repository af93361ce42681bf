#pragma once

// A push button: a click on it (press and release on the same widget) calls its onClick bindings. It
// tints the Image on its object while the pointer hovers or presses it.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/widget_binding.h"

namespace quelmo::ui {

class Button : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Button";
  static void reflect(TypeBuilder<Button>& t);

  bool interactable = true;
  std::vector<WidgetBinding> onClick;
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.85f, 0.92f, 1.0f, 1.0f};
  Color pressedColor{0.65f, 0.72f, 0.82f, 1.0f};

  // What a click does: the bindings, unless the button is not interactable.
  void press();

  void onPointerEnter(const PointerEvent&) override;
  void onPointerExit(const PointerEvent&) override;
  void onPointerDown(const PointerEvent&) override;
  void onPointerUp(const PointerEvent&) override;
  void onPointerClick(const PointerEvent&) override;
  void onDisable() override;

 private:
  void showState();
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace quelmo::ui
