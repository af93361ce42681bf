#pragma once

// The picture of one part of an instrument (a face, a needle, a hub, the horizon's plate or bezel, the
// aircraft symbol, the panel's backplate), painted in code when the behaviour starts and shown by the
// Image on its object (added when there is none). A face can also carry its numbers and a caption:
// Text widgets made as children of its object, so they draw over the face and under the needles that
// follow it among its siblings.
//
// In content:
//   {"type": "KXDialArt", "fields": {"style": "face", "majorMarks": 10, "minorMarks": 5,
//     "labels": ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"], "caption": "ALT x10"}}
// The picture has the rectangle's size times `resolution` in pixels, so a zoomed panel stays sharp.

#include <string>
#include <vector>

#include "helicopter/dial_painter.h"
#include "platform/core/behaviour.h"
#include "platform/ui/sprite.h"

namespace quelmo {

// "face", "needle", "hub", "horizonPlate", "horizonBezel", "aircraftSymbol", "panel", or the number.
template <>
struct FieldTraits<TarnHeliproject::dialart::DialArtStyle> {
  static std::string typeName() { return "dial art style"; }
  static bool fromJson(const nlohmann::json& j, TarnHeliproject::dialart::DialArtStyle& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(TarnHeliproject::dialart::DialArtStyle v) { return Value(static_cast<int32_t>(v)); }
  static bool fromValue(const Value& v, TarnHeliproject::dialart::DialArtStyle& out);
};

}  // namespace quelmo

namespace TarnHeliproject {

class KXDialArt : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXDialArt";
  static void reflect(quelmo::TypeBuilder<KXDialArt>& t);

  // --- settings (see dial_painter.h for what each style does with the colours) ---
  dialart::DialArtStyle style = dialart::DialArtStyle::face;
  quelmo::Color faceColor{0.09f, 0.10f, 0.11f, 1.0f};
  quelmo::Color markColor{0.93f, 0.93f, 0.90f, 1.0f};
  quelmo::Color accentColor{0.55f, 0.57f, 0.60f, 1.0f};
  quelmo::Color zoneColor{0.85f, 0.18f, 0.14f, 1.0f};
  float span = 360.0f;  // degrees of the scale, clockwise from the top
  int32_t majorMarks = 10;
  int32_t minorMarks = 5;
  float zoneFrom = 0.0f;  // the coloured arc, degrees from the top
  float zoneTo = 0.0f;
  float resolution = 2.0f;  // picture pixels per rectangle pixel
  // Numbers at the major marks: a full turn spreads them evenly, a part turn from 0 to `span`; or at
  // `labelAngles` (degrees clockwise from the top, one per label) when those are given.
  std::vector<std::string> labels;
  std::vector<float> labelAngles;
  quelmo::Color labelColor{0.93f, 0.93f, 0.90f, 1.0f};
  float labelRadius = 0.5f;  // fraction of half the rectangle's smaller side
  float labelSize = 0.0f;    // font pixels; 0: a tenth of the smaller side
  std::string caption;       // a line inside the face, below its centre
  quelmo::Color captionColor{0.75f, 0.77f, 0.72f, 1.0f};
  float captionOffset = -0.22f;  // fraction of half the smaller side, from the centre (negative: below)

  // The picture painted, for tests and tools; the same as what the Image shows.
  const quelmo::render::Image* picture() const;

  void onStart() override;

 private:
  void addText(const std::string& name, const std::string& text, quelmo::Vec2 at, float fontSize,
               quelmo::Color color);
  std::shared_ptr<const quelmo::ui::ImageResource> picture_;
};

}  // namespace TarnHeliproject
