// The windowed interface: Dear ImGui draws the controls into a real window under a (virtual) display.

#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/gui.h"
#include "tests/support/test_paths.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quelmo::ui {
namespace {

constexpr glm::vec4 kClear(0.05f, 0.10f, 0.20f, 1.0f);

class GuiSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
    render::WindowSettings settings;
    settings.width = 800;
    settings.height = 600;
    std::string error;
    window = render::Window::open(settings, &error);
    ASSERT_TRUE(window) << error;
    renderer = render::Renderer::create(render::RendererSettings{}, &error);
    ASSERT_TRUE(renderer) << error;
    gui = Gui::createWindowed(*window, *renderer, &error);
    ASSERT_TRUE(gui) << error;
    gui->makeCurrent();
    window->setRawEventListener([this](const SDL_Event& e) { gui->processEvent(e); });
    const glm::ivec2 size = window->drawableSize();
    enter = GuiRect{float(size.x / 2 - 75), float(size.y / 2 + 220), 150, 50};
  }

  // One frame of the start screen's interface; returns whether ENTER was pressed, and the picture.
  bool frame(render::Image* picture = nullptr) {
    std::vector<render::WindowEvent> events;
    window->pollEvents(events);
    const glm::ivec2 size = window->drawableSize();
    renderer->beginFrame(size);
    render::Camera camera;
    camera.clearColor = kClear;
    render::FrameScene scene;
    scene.cameras = std::span<const render::Camera>(&camera, 1);
    renderer->render(scene);
    gui->beginFrame(size, 1.0f / 30.0f);
    GuiSkin skin;
    skin.fontSize = 24.0f;
    gui->setSkin(skin);
    bool pressed = gui->button(enter, "ENTER");
    gui->label(GuiRect{float(size.x / 2 - 35), float(size.y / 2 + 270 - 300), 70, 50}, "LOADING...");
    gui->endFrame();
    if (picture) *picture = renderer->captureFrame();
    window->swap();
    return pressed;
  }

  std::unique_ptr<render::Window> window;
  std::unique_ptr<render::Renderer> renderer;
  std::unique_ptr<Gui> gui;
  GuiRect enter;
};

TEST_F(GuiSmoke, ButtonAndLabelAreDrawnWhereAsked) {
  render::Image picture;
  frame();  // the first frame builds the font atlas
  frame(&picture);
  std::string error;
  ASSERT_TRUE(render::writePng(quelmo::testing::freshTestFolder() / "gui.png", picture, &error)) << error;
  auto isClear = [&](int x, int y) {
    const uint8_t* p = picture.pixel(x, y);
    return std::abs(p[0] - 13) <= 2 && std::abs(p[1] - 26) <= 2 && std::abs(p[2] - 51) <= 2;
  };
  auto brightIn = [&](const GuiRect& r) {
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y) {
      for (int x = int(r.x); x < int(r.x + r.width); ++x) n += picture.pixel(x, y)[0] > 200;
    }
    return n;
  };
  EXPECT_FALSE(isClear(int(enter.x + 8), int(enter.y + 8))) << "button background";
  EXPECT_TRUE(isClear(int(enter.x - 8), int(enter.y + 8))) << "left of the button";
  EXPECT_TRUE(isClear(int(enter.x + 8), int(enter.y + enter.height + 8))) << "below the button";
  EXPECT_GT(brightIn(enter), 60) << "the caption";
  EXPECT_GT(brightIn(GuiRect{enter.x + 40, enter.y - 250, 70, 50}), 30) << "the label";
  EXPECT_EQ(gui->dumpLastFrame().front(), "gui button 325,520,150,50 \"ENTER\"");
}

TEST_F(GuiSmoke, SimulatedClickPressesTheWindowedButton) {
  EXPECT_FALSE(frame());
  gui->clickAt(glm::vec2(enter.x + 75, enter.y + 25));
  EXPECT_TRUE(frame());
  EXPECT_FALSE(frame());
}

TEST_F(GuiSmoke, MousePressAndReleaseOnTheButton) {
  // The pointer goes to the button's centre, then a press and a release arrive as a mouse would send them.
  const float ratio = window->pixelRatio();
  const int x = int((enter.x + 75) / ratio), y = int((enter.y + 25) / ratio);
  // The window knows the pointer only once it has entered from outside, which the X server reports in
  // its own time: move it out and back in until the interface sees it over the button.
  for (int attempt = 0; attempt < 200 && !gui->pointerOverControl(); ++attempt) {
    if (attempt % 20 == 0) {
      SDL_WarpMouseGlobal(0, 0);
      EXPECT_FALSE(frame());
      SDL_WarpMouseInWindow(window->sdlWindow(), x, y);
    }
    EXPECT_FALSE(frame());
    SDL_Delay(5);
  }
  ASSERT_TRUE(gui->pointerOverControl()) << "the pointer never reached the button";
  // On a busy machine the X server may still deliver the motion of an earlier warp: let the pointer
  // settle over the button for a few frames before pressing.
  for (int settled = 0, attempt = 0; settled < 10 && attempt < 400; ++attempt) {
    SDL_Delay(5);
    settled = (frame(), gui->pointerOverControl()) ? settled + 1 : 0;
    if (settled == 0) SDL_WarpMouseInWindow(window->sdlWindow(), x, y);
  }
  ASSERT_TRUE(gui->pointerOverControl()) << "the pointer did not stay over the button";
  auto send = [&](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window->sdlWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  };
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = SDL_GetWindowID(window->sdlWindow());
  motion.motion.x = x;
  motion.motion.y = y;
  SDL_PushEvent(&motion);
  send(SDL_MOUSEBUTTONDOWN);
  EXPECT_FALSE(frame()) << "pressed, not yet released";
  send(SDL_MOUSEBUTTONUP);
  int pressedFrames = 0;
  for (int i = 0; i < 3; ++i) pressedFrames += frame();
  EXPECT_EQ(pressedFrames, 1);
}

}  // namespace
}  // namespace quelmo::ui
