#pragma once

// The on-screen joystick of touch mode. A press on its pad, and the drag that follows, put the knob
// under the finger (no further than `radius` from the pad's centre) and feed the input's virtual axes:
// `horizontalAxis` with the knob's offset to the right and `verticalAxis` with its offset upwards, each
// as a fraction of `radius` (so -1..1). Releasing the finger, or the pad going away (hidden,
// disabled, destroyed), centres the knob and sets both axes back to 0. Only the pointer that pressed
// the pad steers it; other fingers are free for the buttons.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace TarnHeliproject {

class KXVirtualJoystick : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXVirtualJoystick";
  static void reflect(quelmo::TypeBuilder<KXVirtualJoystick>& t);

  quelmo::Ref<quelmo::ui::RectTransform> knob;  // anchored at the pad's centre
  float radius = 70;                            // pixels of full deflection
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  quelmo::Vec2 value{0.0f};  // what the axes are fed now

  void onPointerDown(const quelmo::PointerEvent& e) override;
  void onDrag(const quelmo::PointerEvent& e) override;
  void onPointerUp(const quelmo::PointerEvent& e) override;
  void onDisable() override;
  void onDestroy() override;

 private:
  static constexpr int kNoPointer = -1000;
  void follow(const quelmo::PointerEvent& e);
  void centre();
  void feed(quelmo::Vec2 v);

  int pointer_ = kNoPointer;
};

}  // namespace TarnHeliproject
