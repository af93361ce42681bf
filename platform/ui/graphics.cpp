/*
 * Registers the text and image fields under their content names and computes the colour an image
 * is drawn with.
 */
#include "platform/ui/image.h"

#include "platform/core/type_registry.h"

#include "platform/ui/text.h"

namespace quelmo::ui {

void Text::reflect(TypeBuilder<Text>& t) {
  t.field("text", &Text::text);
  t.field("fontSize", &Text::fontSize);
  t.field("color", &Text::color);
  t.field("alignment", &Text::alignment);
  t.field("wrap", &Text::wrap);
  t.field("raycastTarget", &Text::raycastTarget);
  t.op("setText", &Text::setText);
}

void Image::reflect(TypeBuilder<Image>& t) {
  t.field("sprite", &Image::sprite);
  t.field("color", &Image::color);
  t.field("raycastTarget", &Image::raycastTarget);
}

// Multiplies three colours per channel, so a tint leaves the image's own color unchanged: 1.0 *
// 0.5 * 0.65 gives 0.325.
Color Image::drawColor() const {
  const Color& s = sprite.color;
  return Color{color.r * s.r * tint_.r, color.g * s.g * tint_.g, color.b * s.b * tint_.b,
               color.a * s.a * tint_.a};
}

}  // namespace quelmo::ui
