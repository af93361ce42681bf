/*
 * Converts text alignments between enum values and names, and reads alignments and whole skins
 * from JSON. The alignment readers share one name table, and the skin reader uses the JSON
 * alignment reader for its alignment settings. Failed reads return false and leave the output as
 * it was; the JSON readers also give a reason.
 */
#include "platform/ui/gui_fields.h"

#include <array>

namespace quelmo {
namespace ui {
namespace {

// A name's position is its enum value, since both lookups convert by index. This order must
// therefore match the declaration of render::TextAnchor.
constexpr std::array<std::string_view, 9> kAnchorNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                          "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                          "LowerLeft",  "LowerCenter",  "LowerRight"};

}  // namespace

std::string_view textAnchorName(render::TextAnchor anchor) {
  const auto i = static_cast<size_t>(anchor);
  // A value outside the table falls back to the first name instead of reading past the end. The
  // returned view points at a literal, so it stays valid.
  return i < kAnchorNames.size() ? kAnchorNames[i] : "UpperLeft";
}

std::optional<render::TextAnchor> textAnchorFromName(std::string_view name) {
  for (size_t i = 0; i < kAnchorNames.size(); ++i)
    if (kAnchorNames[i] == name) return static_cast<render::TextAnchor>(i);
  return std::nullopt;
}

}  // namespace ui

bool FieldTraits<render::TextAnchor>::fromJson(const nlohmann::json& j, render::TextAnchor& out, LoadContext&,
                                               std::string& error) {
  // The type is checked first because get<std::string>() throws on JSON that is not a string.
  auto anchor = j.is_string() ? ui::textAnchorFromName(j.get<std::string>()) : std::nullopt;
  if (!anchor) {
    error =
        "expected an alignment: UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, "
        "LowerLeft, LowerCenter or LowerRight";
    return false;
  }
  out = *anchor;
  return true;
}

bool FieldTraits<render::TextAnchor>::fromValue(const Value& v, render::TextAnchor& out) {
  if (const std::string* s = v.asString()) {
    if (auto anchor = ui::textAnchorFromName(*s)) {
      out = *anchor;
      return true;
    }
  }
  return false;
}

bool FieldTraits<ui::GuiSkin>::fromJson(const nlohmann::json& j, ui::GuiSkin& out, LoadContext& ctx,
                                        std::string& error) {
  if (!j.is_object()) {
    error = "expected an object of skin settings";
    return false;
  }
  // Settings are read into a fresh default skin. Keys left out therefore take the defaults, not
  // whatever out held before, and an error halfway through cannot leave out partly changed.
  ui::GuiSkin skin;
  // Reads through the Color reader, so skin colours accept the same JSON forms as other colour
  // fields, then copies the channels into the vector type that the skin uses.
  auto colour = [&](const nlohmann::json& v, glm::vec4& target) {
    Color c;
    if (!FieldTraits<Color>::fromJson(v, c, ctx, error)) return false;
    target = glm::vec4(c.r, c.g, c.b, c.a);
    return true;
  };
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    bool ok = true;
    if (key == "fontSize" || key == "cornerRadius") {
      float& target = key == "fontSize" ? skin.fontSize : skin.cornerRadius;
      // Zero is allowed. A number that parses but is negative brings no message from the float
      // reader, so one is supplied below: a fontSize of -3 ends up as "fontSize: must not be
      // negative".
      ok = FieldTraits<float>::fromJson(v, target, ctx, error) && target >= 0;
      if (!ok && error.empty()) error = "must not be negative";
    } else if (key == "labelText")
      ok = colour(v, skin.labelText);
    else if (key == "buttonText")
      ok = colour(v, skin.buttonText);
    else if (key == "buttonNormal")
      ok = colour(v, skin.buttonNormal);
    else if (key == "buttonHover")
      ok = colour(v, skin.buttonHover);
    else if (key == "buttonActive")
      ok = colour(v, skin.buttonActive);
    else if (key == "buttonBorder")
      ok = colour(v, skin.buttonBorder);
    else if (key == "boxBackground")
      ok = colour(v, skin.boxBackground);
    else if (key == "sliderTrack")
      ok = colour(v, skin.sliderTrack);
    else if (key == "sliderThumb")
      ok = colour(v, skin.sliderThumb);
    else if (key == "labelAlignment")
      ok = FieldTraits<render::TextAnchor>::fromJson(v, skin.labelAlignment, ctx, error);
    else if (key == "buttonAlignment")
      ok = FieldTraits<render::TextAnchor>::fromJson(v, skin.buttonAlignment, ctx, error);
    else if (key == "labelWordWrap")
      ok = FieldTraits<bool>::fromJson(v, skin.labelWordWrap, ctx, error);
    else {
      // An unknown key fails the whole skin, so a misspelt setting is reported rather than
      // silently ignored.
      error = "unknown skin setting \"" + key + "\"";
      return false;
    }
    if (!ok) {
      // Puts the setting's name in front, because the readers called above are not told which key
      // they are reading.
      error = key + ": " + error;
      return false;
    }
  }
  out = skin;
  return true;
}

}  // namespace quelmo
