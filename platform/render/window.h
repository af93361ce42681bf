#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace quelmo::render {

struct WindowSettings {
  std::string title = "Quelmo";
  int width = 1280;  // screen points
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;  // borderless on the desktop's resolution
  bool highDpi = true;      // drawable in device pixels where the platform has more pixels than points
  int frameRateCap = 0;     // > 0: vsync off, the engine's loop paces; 0: vsync on
};

enum class WindowEventKind {
  Quit,     // the user closed the window
  Resized,  // `size` is the new drawable size in pixels
  FocusGained,
  FocusLost,
  KeyDown,  // `key`, `scancode`, `modifiers`, `repeat`
  KeyUp,
  TextInput,  // `text`
  MouseMove,  // `position`, `delta`
  MouseDown,  // `button`, `position`
  MouseUp,
  MouseWheel,  // `delta`: steps, x to the right, y away from the user
  TouchDown,   // `fingerId`, `position`, `pressure`
  TouchMove,   // `fingerId`, `position`, `delta`
  TouchUp,
};

// A window event in plain form. Positions are drawable pixels from the window's top left, y down.
struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Quit;
  int32_t key = 0;         // SDL key code: printable keys are their lower-case character
  int32_t scancode = 0;    // SDL scan code (physical key)
  uint16_t modifiers = 0;  // SDL key modifier bits
  bool repeat = false;     // a key held down repeating
  int button = 0;          // 0 left, 1 right, 2 middle, 3 and 4 the side buttons
  bool fromTouch = false;  // a mouse event the platform made up from a touch (the touch events also come)
  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};
  int64_t fingerId = 0;
  float pressure = 0.0f;
  std::string text;
  glm::ivec2 size{0};
};

// Lower-case name of an SDL key code: "a", "space", "left shift", "up", "return", "f3".
std::string keyName(int32_t key);

// An SDL2 window with an OpenGL 3.3 core context (through libepoxy). One thread: the main one.
class Window {
 public:
  // Nothing (and the reason) when there is no display or no GL 3.3 core context.
  [[nodiscard]] static std::unique_ptr<Window> open(const WindowSettings& settings,
                                                    std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Appends the events that arrived since the last call. Also keeps the close request and the size.
  void pollEvents(std::vector<WindowEvent>& out);
  // Sees every SDL event before it is translated (the interface's backend needs them raw).
  void setRawEventListener(std::function<void(const SDL_Event&)> listener) {
    rawListener_ = std::move(listener);
  }

  void makeCurrent();
  void swap();

  glm::ivec2 size() const;          // screen points
  glm::ivec2 drawableSize() const;  // pixels; what the renderer draws into
  float pixelRatio() const;         // pixels per point

  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  void toggleFullscreen() { setFullscreen(!fullscreen_); }
  // A cap turns vsync off, so the loop's own pacing decides the rate; no cap turns vsync on.
  void setFrameRateCap(int framesPerSecond);
  int frameRateCap() const { return frameRateCap_; }
  bool vsync() const { return vsync_; }
  void setTitle(std::string_view title);
  bool closeRequested() const { return closeRequested_; }

  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  bool vsync_ = false;
  int frameRateCap_ = 0;
  bool closeRequested_ = false;
  std::function<void(const SDL_Event&)> rawListener_;
};

}  // namespace quelmo::render
