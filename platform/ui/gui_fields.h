#pragma once

// Content forms of the interface's own value types, so behaviours can hold them as fields:
//   an alignment: "MiddleCenter" (UpperLeft .. LowerRight);
//   a skin: {"fontSize": 22, "buttonNormal": "#1c2a3acc", "buttonAlignment": "MiddleCenter", ...}, any of
//   GuiSkin's members by name; the others keep their defaults.

#include "platform/core/field_traits.h"
#include "platform/render/text_anchor.h"
#include "platform/ui/gui_types.h"

#include <optional>
#include <string_view>

namespace quelmo {

namespace ui {
// The content name of an alignment ("UpperLeft" ...), and back (nothing for an unknown name).
std::string_view textAnchorName(render::TextAnchor anchor);
std::optional<render::TextAnchor> textAnchorFromName(std::string_view name);
}  // namespace ui

template <>
struct FieldTraits<render::TextAnchor> {
  static std::string typeName() { return "alignment"; }
  static bool fromJson(const nlohmann::json& j, render::TextAnchor& out, LoadContext&, std::string& error);
  static Value toValue(render::TextAnchor v) { return Value(std::string(ui::textAnchorName(v))); }
  static bool fromValue(const Value& v, render::TextAnchor& out);
};

template <>
struct FieldTraits<ui::GuiSkin> {
  static std::string typeName() { return "interface skin"; }
  static bool fromJson(const nlohmann::json& j, ui::GuiSkin& out, LoadContext& ctx, std::string& error);
  static Value toValue(const ui::GuiSkin&) { return Value(); }
  static bool fromValue(const Value&, ui::GuiSkin&) { return false; }
};

}  // namespace quelmo
