#pragma once

#include "platform/render/text_anchor.h"

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quelmo::ui {

// An interface rectangle: screen pixels, origin at the top left, y down.
struct GuiRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool contains(glm::vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  auto operator<=>(const GuiRect&) const = default;
};

// The look of the immediate-mode controls. Colours are RGBA in 0..1 and are multiplied by the
// interface colour (Gui::setColor) when drawn.
struct GuiSkin {
  float fontSize = 16.0f;  // pixels
  glm::vec4 labelText{1.0f};
  glm::vec4 buttonText{0.95f, 0.95f, 0.95f, 1.0f};
  glm::vec4 buttonNormal{0.16f, 0.18f, 0.22f, 0.85f};
  glm::vec4 buttonHover{0.24f, 0.28f, 0.34f, 0.92f};
  glm::vec4 buttonActive{0.10f, 0.12f, 0.15f, 0.95f};
  glm::vec4 buttonBorder{0.75f, 0.80f, 0.88f, 0.55f};
  glm::vec4 boxBackground{0.05f, 0.06f, 0.08f, 0.65f};
  glm::vec4 sliderTrack{0.16f, 0.18f, 0.22f, 0.85f};
  glm::vec4 sliderThumb{0.80f, 0.84f, 0.90f, 1.0f};
  render::TextAnchor labelAlignment = render::TextAnchor::UpperLeft;
  render::TextAnchor buttonAlignment = render::TextAnchor::MiddleCenter;
  bool labelWordWrap = true;
  float cornerRadius = 4.0f;
  auto operator<=>(const GuiSkin&) const = default;
};

// How drawTexture fits a picture into its rectangle.
enum class ScaleMode {
  StretchToFill,  // fills the rectangle, aspect ignored
  ScaleAndCrop,   // fills the rectangle, keeps the aspect, crops what sticks out
  ScaleToFit,     // keeps the aspect, whole picture inside, centred
};

enum class GuiCallKind { Label, Button, Slider, Texture, Box };

// One immediate-mode call of a frame, as it was made.
struct GuiCall {
  GuiCallKind kind = GuiCallKind::Label;
  GuiRect rect;
  std::string text;        // caption; a slider's value; a texture's name
  glm::vec4 color{1.0f};   // the interface colour in effect
  float fontSize = 0.0f;   // the skin's font size in effect
  bool activated = false;  // the button returned true, or the slider's value changed
};

std::string_view guiCallKindName(GuiCallKind kind);  // "label", "button", "slider", "texture", "box"

// `gui button 565,580,150,50 "ENTER"`, or with a time `gui t=1.50 button 565,580,150,50 "ENTER"`.
// Numbers print without trailing zeros; quotes, backslashes and line breaks in the text are escaped.
std::string formatGuiCall(const GuiCall& call, std::optional<double> time = std::nullopt);
// The same line for any kind of thing drawn (retained widgets: "text", "image", "button", ...).
std::string formatGuiLine(std::string_view kind, const GuiRect& rect, std::string_view text,
                          std::optional<double> time = std::nullopt);

// Where a picture of `textureSize` pixels lands inside `rect` and which part of it shows.
struct TextureFit {
  GuiRect rect;           // screen pixels, top left origin
  glm::vec2 uvMin{0.0f};  // texture uv, (0, 0) the picture's bottom left
  glm::vec2 uvMax{1.0f};
};
TextureFit fitTexture(const GuiRect& rect, glm::vec2 textureSize, ScaleMode mode);

}  // namespace quelmo::ui
