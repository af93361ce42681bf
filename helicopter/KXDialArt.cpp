/*
 * Turns the behaviour's settings into a painted picture, shows it on the object's Image and adds
 * the text as child objects. onStart copies the fields into a settings record, builds a text key
 * from it and looks that key up in a store shared across the engine. Painting happens only when
 * the key has no picture yet. The fields are read once, so changing them after the start does not
 * repaint anything.
 */
#include "helicopter/KXDialArt.h"

#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "helicopter/enum_names.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace {

using TarnHeliproject::EnumName;
using TarnHeliproject::dialart::DialArtStyle;

// The spellings content may use for a style. Both conversions below search this table, so a new
// style needs a row here before it can be given by name.
constexpr EnumName<DialArtStyle> kStyleNames[] = {
    {"face", DialArtStyle::face},
    {"needle", DialArtStyle::needle},
    {"hub", DialArtStyle::hub},
    {"horizonPlate", DialArtStyle::horizonPlate},
    {"horizonBezel", DialArtStyle::horizonBezel},
    {"aircraftSymbol", DialArtStyle::aircraftSymbol},
    {"panel", DialArtStyle::panel},
};

// Pictures painted in this engine, by everything that decides their pixels. A level reload paints the
// same parts again: sharing the pictures lets the interface keep the textures it made of them instead of
// uploading (and keeping) a new set each time.
struct PaintedPictures {
  // The shared pointers keep each picture alive after the behaviours that used it are gone, which
  // is what lets the next load find it.
  std::map<std::string, std::shared_ptr<const quelmo::ui::ImageResource>> byKey;
};

// Floats are written with %a, which is exact, so two colours that differ only slightly do not fall
// together as they could with rounded decimals. A new setting that affects the pixels must be
// added here, or parts that differ in it would share one picture. Labels and caption are left out
// because they are separate Text objects.
std::string keyOf(const TarnHeliproject::dialart::DialArtSettings& s) {
  auto c = [](quelmo::Color k) {
    char t[64];
    std::snprintf(t, sizeof t, "%a,%a,%a,%a;", double(k.r), double(k.g), double(k.b), double(k.a));
    return std::string(t);
  };
  char t[160];
  std::snprintf(t, sizeof t, "%d;%dx%d;%a;%d;%d;%a;%a;", static_cast<int>(s.style), s.width, s.height,
                double(s.span), s.majorMarks, s.minorMarks, double(s.zoneFrom), double(s.zoneTo));
  return t + c(s.faceColor) + c(s.markColor) + c(s.accentColor) + c(s.zoneColor);
}

}  // namespace

namespace quelmo {

bool FieldTraits<DialArtStyle>::fromJson(const nlohmann::json& j, DialArtStyle& out, LoadContext&,
                                         std::string& error) {
  return TarnHeliproject::enumFromJson<DialArtStyle>(j, kStyleNames, out, error);
}

bool FieldTraits<DialArtStyle>::fromValue(const Value& v, DialArtStyle& out) {
  return TarnHeliproject::enumFromValue<DialArtStyle>(v, kStyleNames, out);
}

}  // namespace quelmo

namespace TarnHeliproject {

using namespace quelmo;

void KXDialArt::reflect(TypeBuilder<KXDialArt>& t) {
  t.field("style", &KXDialArt::style);
  t.field("faceColor", &KXDialArt::faceColor);
  t.field("markColor", &KXDialArt::markColor);
  t.field("accentColor", &KXDialArt::accentColor);
  t.field("zoneColor", &KXDialArt::zoneColor);
  t.field("span", &KXDialArt::span);
  t.field("majorMarks", &KXDialArt::majorMarks);
  t.field("minorMarks", &KXDialArt::minorMarks);
  t.field("zoneFrom", &KXDialArt::zoneFrom);
  t.field("zoneTo", &KXDialArt::zoneTo);
  t.field("resolution", &KXDialArt::resolution);
  t.field("labels", &KXDialArt::labels);
  t.field("labelAngles", &KXDialArt::labelAngles);
  t.field("labelColor", &KXDialArt::labelColor);
  t.field("labelRadius", &KXDialArt::labelRadius);
  t.field("labelSize", &KXDialArt::labelSize);
  t.field("caption", &KXDialArt::caption);
  t.field("captionColor", &KXDialArt::captionColor);
  t.field("captionOffset", &KXDialArt::captionOffset);
}

// Null until onStart has run, and still null afterwards when the object has no RectTransform.
const render::Image* KXDialArt::picture() const {
  return picture_ ? &picture_->image : nullptr;
}

void KXDialArt::onStart() {
  auto* rect = object().getComponent<ui::RectTransform>();
  if (!rect) {
    log().error("KXDialArt on " + object().path() + ": the object has no RectTransform to paint");
    return;
  }
  const render::Rect r = rect->rect();
  // The limits keep a picture from vanishing or growing huge through this setting: a side of 100
  // gives 25 pixels at the least and 800 at the most.
  const float scale = std::clamp(resolution, 0.25f, 8.0f);

  dialart::DialArtSettings settings;
  settings.style = style;
  // Only the final pixel size enters the key, so a side of 100 at resolution 2 and a side of 200
  // at resolution 1 both give 200 and can share a picture.
  settings.width = static_cast<int>(std::lround(r.width * scale));
  settings.height = static_cast<int>(std::lround(r.height * scale));
  settings.faceColor = faceColor;
  settings.markColor = markColor;
  settings.accentColor = accentColor;
  settings.zoneColor = zoneColor;
  settings.span = span;
  settings.majorMarks = majorMarks;
  settings.minorMarks = minorMarks;
  settings.zoneFrom = zoneFrom;
  settings.zoneTo = zoneTo;

  // operator[] creates an empty entry for a new key, and the reference lets the block below fill
  // it in place without a second lookup.
  auto& painted = engine().statics<PaintedPictures>().byKey[keyOf(settings)];
  if (!painted) {
    auto made = std::make_shared<ui::ImageResource>();
    made->image = dialart::paintDialArt(settings);
    // The path names the object that painted first; others that share the picture carry that same
    // path.
    made->setPath("painted/" + object().path());
    painted = made;
  }
  picture_ = painted;

  auto* image = object().getComponent<ui::Image>();
  if (!image) image = object().addComponent<ui::Image>();
  ui::Sprite sprite;
  sprite.name = object().name();
  sprite.picture = picture_;
  image->setSprite(sprite);
  // White replaces whatever tint an existing Image had, as the colours are already in the picture.
  image->color = Color{1, 1, 1, 1};

  // For a 200 by 120 rectangle, half is 60: the default font size is 12, labels sit 30 from the
  // centre at labelRadius 0.5, and the caption sits 13.2 below it in size 9.6.
  const float half = 0.5f * std::min(r.width, r.height);
  const float fontSize = labelSize > 0.0f ? labelSize : half / 5.0f;
  for (size_t i = 0; i < labels.size(); ++i) {
    // A list of angles shorter than the labels is allowed: with three labels and two angles, the
    // third label gets its computed place.
    const float angle = i < labelAngles.size()
                            ? labelAngles[i]
                            : dialart::labelAngle(static_cast<int>(i), static_cast<int>(labels.size()), span);
    addText("Label" + std::to_string(i), labels[i], dialart::dialDirection(angle) * (labelRadius * half),
            fontSize, labelColor);
  }
  if (!caption.empty())
    addText("Caption", caption, Vec2(0.0f, captionOffset * half), fontSize * 0.8f, captionColor);
}

// Makes one centred text as a child of this object. The box is sized from the byte count, so "10"
// at font size 12 gets 30 by 16.8, and characters of several bytes just make it wider.
void KXDialArt::addText(const std::string& name, const std::string& text, Vec2 at, float fontSize,
                        Color color) {
  SceneObject& o = engine().createObject(name, &object());
  auto* rt = o.addComponent<ui::RectTransform>();
  // Wide enough for a short number; text is centred, so the box only needs to hold it.
  rt->size = Vec2(fontSize * (0.75f * static_cast<float>(text.size()) + 1.0f), fontSize * 1.4f);
  rt->setAnchoredPosition(at);
  auto* label = o.addComponent<ui::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->alignment = render::TextAnchor::MiddleCenter;
  // The width is an estimate, so wrapping is off to keep a text that turns out wider on one line.
  label->wrap = false;
}

}  // namespace TarnHeliproject
