#pragma once

// Sprites: what an interface image shows. A sprite is a named picture (an image resource,
// content/resources/<path>.png) or a plain colour; its name is what code compares ("Windowed").
//
// Content forms of a sprite field:
//   null                                          no sprite (the image draws its plain colour)
//   "ui/Windowed"                                 the picture at that path, named after its last part
//   {"name": "Windowed", "color": "#2b3b4f"}      a plain-colour sprite
//   {"image": "ui/frame", "name": "Frame", "color": [1, 1, 1, 0.8]}   a picture, renamed and tinted

#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/field_traits.h"
#include "platform/render/image.h"

namespace quelmo {

namespace ui {

// A picture loaded from content/resources/<path>.png (any format stb_image reads).
class ImageResource : public Resource {
 public:
  static constexpr const char* kResourceKind = "image";
  render::Image image;
};

// Registers the image loader with the engine's resources (once per engine).
void ensureImageLoader(Engine& engine);

struct Sprite {
  std::string name;
  Color color{1, 1, 1, 1};                       // multiplies the picture; all of a plain sprite
  std::shared_ptr<const ImageResource> picture;  // none: a plain colour

  bool empty() const { return name.empty() && !picture; }
  friend bool operator==(const Sprite& a, const Sprite& b) {
    return a.name == b.name && a.color == b.color && a.picture == b.picture;
  }
};

}  // namespace ui

template <>
struct FieldTraits<ui::Sprite> {
  static std::string typeName() { return "sprite"; }
  static bool fromJson(const nlohmann::json& j, ui::Sprite& out, LoadContext& ctx, std::string& error);
  // A sprite reads as its name.
  static Value toValue(const ui::Sprite& v) { return Value(v.name); }
  static bool fromValue(const Value&, ui::Sprite&) { return false; }
};

}  // namespace quelmo
