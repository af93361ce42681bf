/*
 * Opens an SDL window with an OpenGL 3.3 core context and turns SDL's event queue into WindowEvent
 * values. A Window exists only through open(), which starts the video system, creates the window
 * and then the context; the destructor undoes these steps in reverse. SDL reports window sizes and
 * mouse positions in points and fingers in fractions of the window, while callers get drawable
 * pixels, so pollEvents converts each of them on the way out.
 */
#include "platform/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>

namespace quelmo::render {

// Gives an empty string for a key SDL has no name for. The cast through unsigned char matters
// because tolower is undefined for negative values, which the bytes of a non-ASCII name can be.
std::string keyName(int32_t key) {
  std::string name = SDL_GetKeyName(SDL_Keycode(key));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return name;
}

std::unique_ptr<Window> Window::open(const WindowSettings& settings, std::string* error) {
  // This failure returns before a Window exists, so the destructor does not quit a subsystem that
  // was never started.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> window(new Window());
  // SDL reads these attributes when the window and its context are created, so they have to be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // Anti-aliasing happens in the renderer's own target, so it can change at run time.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (settings.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(settings.width, 1), std::max(settings.height, 1), flags);
  if (!window->window_) {
    // The reason is copied first: the return destroys `window`, and that cleanup calls SDL again,
    // which may replace the error text.
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  window->context_ = SDL_GL_CreateContext(window->window_);
  if (!window->context_) {
    if (error) *error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(window->window_, window->context_);
  window->fullscreen_ = settings.fullscreen;
  // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
  window->setFrameRateCap(settings.frameRateCap);
  return window;
}

// Also runs for a window that open() gave up on, hence the null tests. The context goes before the
// window it draws to, and the quit pairs with the SDL_InitSubSystem in open().
Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::makeCurrent() {
  SDL_GL_MakeCurrent(window_, context_);
}

void Window::swap() {
  SDL_GL_SwapWindow(window_);
}

glm::ivec2 Window::size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

// Compares widths only: 1280 points shown with 2560 pixels give 2. A window of zero width counts
// as 1 to avoid dividing by zero.
float Window::pixelRatio() const {
  glm::ivec2 points = size();
  return points.x > 0 ? float(drawableSize().x) / float(points.x) : 1.0f;
}

void Window::setFullscreen(bool on) {
  // The flag follows only a successful switch, so toggleFullscreen() starts from the state the
  // window is really in.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void Window::setFrameRateCap(int framesPerSecond) {
  // Negative caps count as 0, which means no cap.
  frameRateCap_ = std::max(framesPerSecond, 0);
  if (frameRateCap_ > 0) {
    SDL_GL_SetSwapInterval(0);
  } else if (SDL_GL_SetSwapInterval(-1) != 0) {  // adaptive where offered, plain vsync otherwise
    SDL_GL_SetSwapInterval(1);
  }
  // What the driver actually does (a display without swap control never waits).
  vsync_ = SDL_GL_GetSwapInterval() != 0;
}

void Window::setTitle(std::string_view title) {
  SDL_SetWindowTitle(window_, std::string(title).c_str());
}

void Window::pollEvents(std::vector<WindowEvent>& out) {
  // Read once per call, so the mouse and finger positions of one batch share the same scale.
  const float ratio = pixelRatio();
  const glm::vec2 drawable(drawableSize());
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Comes before the switch, so the listener also gets the events that are dropped below.
    if (rawListener_) rawListener_(e);
    WindowEvent ev;
    switch (e.type) {
      case SDL_QUIT:
        closeRequested_ = true;
        ev.kind = WindowEventKind::Quit;
        break;
      case SDL_WINDOWEVENT:
        // By default SDL follows the closing of the last window with SDL_QUIT, so one close can
        // append two Quit events.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          closeRequested_ = true;
          ev.kind = WindowEventKind::Quit;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          ev.kind = WindowEventKind::Resized;
          // The event itself carries points, so the pixel size is asked for anew.
          ev.size = drawableSize();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          ev.kind = WindowEventKind::FocusGained;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          ev.kind = WindowEventKind::FocusLost;
        } else {
          continue;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        ev.kind = e.type == SDL_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
        ev.key = e.key.keysym.sym;
        ev.scancode = e.key.keysym.scancode;
        ev.modifiers = e.key.keysym.mod;
        ev.repeat = e.key.repeat != 0;
        break;
      case SDL_TEXTINPUT:
        ev.kind = WindowEventKind::TextInput;
        ev.text = e.text.text;
        break;
      case SDL_MOUSEMOTION:
        ev.kind = WindowEventKind::MouseMove;
        ev.position = glm::vec2(float(e.motion.x), float(e.motion.y)) * ratio;
        ev.delta = glm::vec2(float(e.motion.xrel), float(e.motion.yrel)) * ratio;
        ev.fromTouch = e.motion.which == SDL_TOUCH_MOUSEID;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::MouseDown : WindowEventKind::MouseUp;
        const int sdlButton = e.button.button;
        // SDL numbers the buttons left 1, middle 2, right 3; here right is 1 and middle 2.
        // Whatever is not listed becomes 4.
        ev.button = sdlButton == SDL_BUTTON_LEFT     ? 0
                    : sdlButton == SDL_BUTTON_RIGHT  ? 1
                    : sdlButton == SDL_BUTTON_MIDDLE ? 2
                    : sdlButton == SDL_BUTTON_X1     ? 3
                                                     : 4;
        ev.position = glm::vec2(float(e.button.x), float(e.button.y)) * ratio;
        ev.fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
        break;
      }
      case SDL_MOUSEWHEEL:
        ev.kind = WindowEventKind::MouseWheel;
        // The precise values keep the fractions of smooth scrolling. They are steps, not
        // positions, so the pixel ratio does not apply.
        ev.delta = glm::vec2(e.wheel.preciseX, e.wheel.preciseY);
        // With a flipped ("natural") wheel SDL reports the opposite signs; negating restores y
        // away from the user.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ev.delta = -ev.delta;
        ev.fromTouch = e.wheel.which == SDL_TOUCH_MOUSEID;
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        ev.kind = e.type == SDL_FINGERDOWN ? WindowEventKind::TouchDown
                  : e.type == SDL_FINGERUP ? WindowEventKind::TouchUp
                                           : WindowEventKind::TouchMove;
        ev.fingerId = e.tfinger.fingerId;
        // Finger positions come normalised to the window.
        ev.position = glm::vec2(e.tfinger.x, e.tfinger.y) * drawable;
        // Movement is normalised too: a dx of 0.1 on a drawable 1280 pixels wide is 128 pixels.
        ev.delta = glm::vec2(e.tfinger.dx, e.tfinger.dy) * drawable;
        ev.pressure = e.tfinger.pressure;
        break;
      default:
        // Continues the polling loop, not the switch, so an event without a translation appends
        // nothing.
        continue;
    }
    out.push_back(std::move(ev));
  }
}

}  // namespace quelmo::render
