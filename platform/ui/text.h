#pragma once

// A text label of the retained interface, drawn inside its object's RectTransform.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/render/text_anchor.h"
#include "platform/ui/gui_fields.h"

namespace quelmo::ui {

class Text : public Component {
 public:
  static constexpr const char* kTypeName = "Text";
  static void reflect(TypeBuilder<Text>& t);

  std::string text;
  float fontSize = 14.0f;  // pixels
  Color color{1, 1, 1, 1};
  render::TextAnchor alignment = render::TextAnchor::UpperLeft;
  bool wrap = true;            // break lines to the rectangle's width
  bool raycastTarget = false;  // labels let the pointer through to what lies below, unless asked

  void setText(std::string t) { text = std::move(t); }
};

}  // namespace quelmo::ui
