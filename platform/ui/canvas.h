#pragma once

// The root of a tree of retained widgets. A canvas draws in screen space: pixel units, origin at the
// bottom left, y up, the same space as screen points; its rectangle is the whole screen. Its widgets are
// the objects below it that carry a RectTransform. Canvases draw in rising sortingOrder (ties: hierarchy
// order); within one, widgets draw in hierarchy order, so later siblings lie on top. The canvas object
// itself normally stays at the origin: widgets' world coordinates are screen pixels.

#include "platform/core/behaviour.h"

namespace quelmo::ui {

class Canvas : public Component {
 public:
  static constexpr const char* kTypeName = "Canvas";
  static void reflect(TypeBuilder<Canvas>& t);

  int32_t sortingOrder = 0;
};

}  // namespace quelmo::ui
