#pragma once

// An on-screen panel that a drag moves by the pointer's movement, keeping its offset to the pointer.
// Drags tell the main camera with the named message "gotDrag": false at each step, true at the end.

#include "platform/core/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace TarnHeliproject {

class KXMoveCanvas : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXMoveCanvas";
  static void reflect(quelmo::TypeBuilder<KXMoveCanvas>& t);

  quelmo::Ref<quelmo::ui::RectTransform> rectToDrag;  // what a drag moves

  void onDrag(const quelmo::PointerEvent& e) override;
  void onEndDrag(const quelmo::PointerEvent& e) override;
};

}  // namespace TarnHeliproject
