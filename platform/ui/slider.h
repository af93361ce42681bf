#pragma once

// A horizontal slider from `min` (left) to `max` (right). Pressing or dragging sets the value under the
// pointer; a change calls onValueChanged ("dynamic" passes the value). The optional fillRect is
// stretched from the left up to the value and the handleRect placed at it, through their anchors.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widget_binding.h"

namespace quelmo::ui {

class Slider : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Slider";
  static void reflect(TypeBuilder<Slider>& t);

  float min = 0.0f;
  float max = 1.0f;
  float value = 0.0f;
  bool wholeNumbers = false;
  bool interactable = true;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  std::vector<WidgetBinding> onValueChanged;

  // Clamps (and rounds, with wholeNumbers); the bindings run when the value changes.
  void setValue(float v);
  // The value as a fraction 0..1 of the range.
  float normalizedValue() const;

  void onCreate() override;
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;

 private:
  float constrain(float v) const;
  void followPointer(const PointerEvent& e);
  void showValue();
};

}  // namespace quelmo::ui
