#pragma once

#include "platform/render/handles.h"
#include "platform/ui/gui_types.h"

#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace quelmo::render {
class Renderer;
class Window;
}  // namespace quelmo::render

namespace quelmo::ui {

class ImGuiPainter;

// The immediate-mode interface that behaviours draw from their interface hook. Rectangles are screen
// pixels from the top left. Every call of a frame is recorded (kind, rectangle, text), windowed or
// headless, so tests and the runner's dump read exactly what was drawn. Windowed, Dear ImGui draws the
// controls over the frame; headless nothing is drawn and input comes only from clickAt.
//
// Per frame: beginFrame -> [resetState -> a behaviour's calls]... -> endFrame (then the window swaps).
class Gui {
 public:
  // A Gui with nothing to draw into. `renderer` (optional) names and sizes the textures drawn.
  static std::unique_ptr<Gui> createHeadless(const render::Renderer* renderer = nullptr);
  // Draws into the window with Dear ImGui; the window's GL context must be current. Nothing (and the
  // reason) when the backends cannot start.
  [[nodiscard]] static std::unique_ptr<Gui> createWindowed(render::Window& window,
                                                           const render::Renderer& renderer,
                                                           std::string* error = nullptr);
  ~Gui();
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  bool headless() const { return painter_ == nullptr; }

  // Makes this Gui's Dear ImGui context, and its chat flag, the current ones (see chatOpen).
  void makeCurrent();
  static Gui* current();
  // Makes `gui` current (none: no Gui is current and the chat flag falls back to its stand-in).
  static void setCurrent(Gui* gui);

  // Windowed: hand every raw window event here (Window::setRawEventListener).
  void processEvent(const SDL_Event& event);

  // `screenSize` in pixels; `deltaSeconds` is the frame's time step.
  void beginFrame(glm::ivec2 screenSize, float deltaSeconds);
  // Windowed: draws the frame's controls into the current framebuffer.
  void endFrame();
  // Back to the default skin and a white colour; the engine calls it before each behaviour's hook.
  void resetState();

  // --- The calls.
  void label(const GuiRect& rect, std::string_view text);
  void box(const GuiRect& rect, std::string_view text = {});
  // True in the frame in which the button was clicked (pressed and released on it) or hit by clickAt.
  bool button(const GuiRect& rect, std::string_view text);
  // A horizontal slider; returns the new value, clamped to [min, max] (either order).
  float slider(const GuiRect& rect, float value, float min, float max);
  // `alphaBlend` off draws the picture opaque in the windowed interface.
  void drawTexture(const GuiRect& rect, render::TextureId texture, ScaleMode mode = ScaleMode::StretchToFill,
                   bool alphaBlend = true);

  void setColor(glm::vec4 rgba) { color_ = rgba; }
  glm::vec4 color() const { return color_; }
  void setSkin(const GuiSkin& skin) { skin_ = skin; }
  const GuiSkin& skin() const { return skin_; }
  glm::ivec2 screenSize() const { return screenSize_; }

  // --- Simulated input. A click at a pixel (top left origin) taken before a frame acts in the next
  // frame: the first button drawn whose rectangle holds the point returns true (a slider there jumps
  // to the point); a click that no control takes is dropped at the end of that frame.
  void clickAt(glm::vec2 pixel);
  // True when the last frame's pointer was over a control (so the game may ignore that click).
  bool pointerOverControl() const { return pointerOverControl_; }
  // True when a control of the last ended frame took that frame's simulated click.
  bool tookClick() const { return tookClick_; }

  // --- Recording.
  const std::vector<GuiCall>& calls() const { return calls_; }          // this frame so far
  const std::vector<GuiCall>& lastFrame() const { return lastFrame_; }  // the last ended frame
  // The last ended frame as formatGuiCall lines.
  std::vector<std::string> dumpLastFrame(std::optional<double> time = std::nullopt) const;

  // --- The chat window's flag: true while the chat's input field has the keyboard focus. Lives with
  // the current Gui (one per engine); with none current, a process-wide value stands in.
  static bool chatOpen();
  static void setChatOpen(bool open);

 private:
  Gui() = default;
  GuiCall& record(GuiCallKind kind, const GuiRect& rect, std::string_view text);
  // Whether the armed simulated click falls in `rect`; takes it when so.
  std::optional<glm::vec2> takeClick(const GuiRect& rect);

  std::unique_ptr<ImGuiPainter> painter_;
  const render::Renderer* renderer_ = nullptr;
  GuiSkin skin_;
  glm::vec4 color_{1.0f};
  glm::ivec2 screenSize_{0};
  bool inFrame_ = false;
  std::vector<GuiCall> calls_;
  std::vector<GuiCall> lastFrame_;
  std::vector<glm::vec2> pendingClicks_;  // queued by clickAt, armed at the next beginFrame
  std::optional<glm::vec2> armedClick_;
  bool frameTookClick_ = false;
  bool pointerOverControl_ = false;
  bool tookClick_ = false;
  bool chatOpen_ = false;
};

}  // namespace quelmo::ui
