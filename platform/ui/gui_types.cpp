/*
 * Formats interface calls as single text lines for the dumps and works out how a picture fits its
 * rectangle. formatGuiCall() reduces a call to its kind, rectangle and text and passes them to
 * formatGuiLine(), which widget lines can share. The functions keep no state, so they can be
 * called in any order.
 */
#include "platform/ui/gui_types.h"

#include <cmath>
#include <cstdio>

namespace quelmo::ui {
namespace {

std::string number(float v) {
  // Values within 0.0001 of a whole number print as that number, so layout rounding noise stays
  // out of the lines; 12.5 goes on to "12.50" and loses its last zero.
  if (std::fabs(v - std::round(v)) < 1e-4f) return std::to_string(long(std::lround(v)));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", double(v));
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  return s;
}

}  // namespace

std::string_view guiCallKindName(GuiCallKind kind) {
  switch (kind) {
    case GuiCallKind::Label:
      return "label";
    case GuiCallKind::Button:
      return "button";
    case GuiCallKind::Slider:
      return "slider";
    case GuiCallKind::Texture:
      return "texture";
    case GuiCallKind::Box:
      return "box";
  }
  return "?";
}

std::string formatGuiCall(const GuiCall& call, std::optional<double> time) {
  return formatGuiLine(guiCallKindName(call.kind), call.rect, call.text, time);
}

std::string formatGuiLine(std::string_view kind, const GuiRect& rect, std::string_view text,
                          std::optional<double> time) {
  std::string line = "gui ";
  if (time) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "t=%.2f ", *time);
    line += buffer;
  }
  line += kind;
  line += ' ';
  line += number(rect.x) + "," + number(rect.y) + "," + number(rect.width) + "," + number(rect.height);
  line += " \"";
  // Escaping keeps each call on one line and its closing quote unambiguous: a caption a"b is
  // written a\"b.
  for (char c : text) {
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  line += '"';
  return line;
}

// An empty rectangle or texture returns early with the full rectangle and full uv, which also
// avoids dividing by zero below. For a 200x100 picture in a 100x100 rectangle the aspects are 2
// and 1: ScaleToFit gives a height of 50, moved down by 25.
TextureFit fitTexture(const GuiRect& rect, glm::vec2 textureSize, ScaleMode mode) {
  TextureFit fit{rect, glm::vec2(0.0f), glm::vec2(1.0f)};
  if (textureSize.x <= 0.0f || textureSize.y <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f ||
      mode == ScaleMode::StretchToFill) {
    return fit;
  }
  const float rectAspect = rect.width / rect.height;
  const float textureAspect = textureSize.x / textureSize.y;
  if (mode == ScaleMode::ScaleToFit) {
    if (textureAspect > rectAspect) {
      float h = rect.width / textureAspect;
      fit.rect = GuiRect{rect.x, rect.y + (rect.height - h) * 0.5f, rect.width, h};
    } else {
      float w = rect.height * textureAspect;
      fit.rect = GuiRect{rect.x + (rect.width - w) * 0.5f, rect.y, w, rect.height};
    }
  } else if (textureAspect > rectAspect) {
    // Cropping leaves the rectangle alone and narrows the uv range: in that same case half the
    // width shows, from u = 0.25 to 0.75.
    float visible = rectAspect / textureAspect;  // share of the width that shows
    fit.uvMin.x = (1.0f - visible) * 0.5f;
    fit.uvMax.x = 1.0f - fit.uvMin.x;
  } else {
    float visible = textureAspect / rectAspect;
    fit.uvMin.y = (1.0f - visible) * 0.5f;
    fit.uvMax.y = 1.0f - fit.uvMin.y;
  }
  return fit;
}

}  // namespace quelmo::ui
