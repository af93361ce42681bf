#pragma once

// Internal to platform/ui: draws the immediate-mode controls with Dear ImGui (SDL2 + OpenGL3 backends).
// Rectangles come in screen pixels; ImGui works in window points, so they are divided by the pixel ratio.

#include "platform/ui/gui_types.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;
struct ImGuiContext;
struct ImFont;

namespace quelmo::render {
class Window;
}

namespace quelmo::ui {

class ImGuiPainter {
 public:
  static std::unique_ptr<ImGuiPainter> create(render::Window& window, std::string* error);
  ~ImGuiPainter();

  void makeCurrent();
  void processEvent(const SDL_Event& event);
  void beginFrame(glm::ivec2 screenPixels, float deltaSeconds);
  void endFrame();

  void label(const GuiRect& rect, std::string_view text, const GuiSkin& skin, glm::vec4 tint);
  void box(const GuiRect& rect, std::string_view text, const GuiSkin& skin, glm::vec4 tint);
  bool button(int id, const GuiRect& rect, std::string_view text, const GuiSkin& skin, glm::vec4 tint);
  // Draws the slider at `fraction` (0..1) and returns the new fraction while the pointer drags it.
  std::optional<float> slider(int id, const GuiRect& rect, float fraction, const GuiSkin& skin,
                              glm::vec4 tint);
  void texture(const GuiRect& rect, uint32_t glTexture, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 tint,
               bool alphaBlend);

  bool pointerOverControl() const { return pointerOverControl_; }

 private:
  ImGuiPainter() = default;
  ImFont* fontFor(float pixelSize, float& size) const;
  // `clipSides` off lets a line run past the rectangle's left and right edges (unwrapped labels).
  void text(const GuiRect& rect, std::string_view text, float pixelSize, glm::vec4 color,
            render::TextAnchor anchor, bool wrap, bool clipSides = true);

  render::Window* window_ = nullptr;
  ImGuiContext* context_ = nullptr;
  std::vector<std::pair<float, ImFont*>> fonts_;  // baked sizes in points, rising
  float pixelRatio_ = 1.0f;
  bool pointerOverControl_ = false;
  bool backendsReady_ = false;
};

}  // namespace quelmo::ui
