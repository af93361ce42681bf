#pragma once

// An image of the retained interface: its sprite (a picture or a plain colour) times its colour,
// stretched over its object's RectTransform. Images take the pointer unless raycastTarget is off.

#include "platform/core/behaviour.h"
#include "platform/ui/sprite.h"

namespace quelmo::ui {

class Image : public Component {
 public:
  static constexpr const char* kTypeName = "Image";
  static void reflect(TypeBuilder<Image>& t);

  Sprite sprite;
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  void setSprite(Sprite s) { sprite = std::move(s); }
  // The colour drawn: colour × the sprite's colour × the tint a control sets (hover, press).
  Color drawColor() const;
  // Set by the control on the same object (Button) to show its state; white by default.
  void setTint(Color tint) { tint_ = tint; }
  Color tint() const { return tint_; }

 private:
  Color tint_{1, 1, 1, 1};
};

}  // namespace quelmo::ui
