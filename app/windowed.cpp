#include "app/windowed.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/game.h"
#include "platform/input/input.h"
#include "platform/render/window.h"

namespace quelmo::app {
namespace {

using Clock = std::chrono::steady_clock;

// Without a cap or a working vsync the loop would spin as fast as it can; this keeps it polite.
constexpr int kUnsyncedFrameRate = 240;
// A longer frame (the first one, a scene load, a dragged window) counts as this long, so the engine
// never has more physics steps to catch up than it runs in a frame.
constexpr double kLongestFrameSeconds = 0.1;

// Sleeps until start + k x frame step, so rounding in the sleeps does not add up; starts again when the
// rate changes or the loop falls far behind.
class Pacer {
 public:
  void wait(int framesPerSecond) {
    if (framesPerSecond != rate_) {
      rate_ = framesPerSecond;
      start_ = Clock::now();
      frames_ = 0;
    }
    if (rate_ <= 0) return;
    ++frames_;
    auto due = start_ + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(frames_ / double(rate_)));
    auto now = Clock::now();
    if (due > now)
      std::this_thread::sleep_until(due);
    else if (now - due > std::chrono::milliseconds(250))
      rate_ = -1;  // behind: start over next frame
  }

 private:
  int rate_ = -1;
  Clock::time_point start_;
  long frames_ = 0;
};

bool startDefaultScene(Engine& engine, const Options& o) {
  std::string scene = !o.scene.empty()       ? o.scene
                      : engine.sceneSource() ? engine.sceneSource()->sceneName(0)
                                             : "";
  if (scene.empty()) {
    engine.log().error("The build list has no scenes");
    return false;
  }
  return engine.loadSceneNow(scene);
}

}  // namespace

bool displayAvailable(std::string* reason) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (reason) *reason = SDL_GetError();
    return false;
  }
  // Without a display SDL may still start on a driver that shows nothing to anyone.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  bool shown =
      driver != "offscreen" && driver != "dummy" && driver != "evdev" && SDL_GetNumVideoDisplays() > 0;
  if (!shown && reason) *reason = "the video driver \"" + driver + "\" has no screen";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shown;
}

int runWindowed(const Options& o, const std::function<std::optional<int>(Engine&)>& prepare) {
  render::WindowSettings settings;
  settings.title = "Quelmo";
  settings.width = o.width;
  settings.height = o.height;
  settings.resizable = true;
  settings.highDpi = true;
  std::string error;
  // Declared before the engine: the engine's GL resources go while the window's context still exists.
  std::unique_ptr<render::Window> window = render::Window::open(settings, &error);
  if (!window) {
    std::fprintf(stderr, "quelmo: cannot open the game window: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<Engine> engine;
  try {
    engine = makeGameEngine(o, true, window.get());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quelmo: %s\n", e.what());
    return 1;
  }
  if (prepare) {
    if (auto exit = prepare(*engine)) return *exit;
  } else if (!startDefaultScene(*engine, o)) {
    return 1;
  }

  Input& input = inputOf(*engine);
  Pacer pacer;
  auto last = Clock::now();
  for (long frame = 0; !engine->quitRequested(); ++frame) {
    auto now = Clock::now();
    if (frame > 0)
      engine->setNextFrameSeconds(
          std::min(std::chrono::duration<double>(now - last).count(), kLongestFrameSeconds));
    last = now;
    engine->step();
    if (input.getKeyDown("F11")) window->toggleFullscreen();
    if ((o.frames && frame >= *o.frames) || (o.seconds && engine->clockTime() >= *o.seconds - 1e-9)) break;
    int cap = engine->targetFrameRate();
    pacer.wait(cap > 0 ? cap : window->vsync() ? 0 : kUnsyncedFrameRate);
  }
  reportUntakenScreenshots(*engine);
  std::fflush(stdout);
  engine.reset();
  return 0;
}

}  // namespace quelmo::app
