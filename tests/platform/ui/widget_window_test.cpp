// The shipped start screens in a real window (under a virtual display): widgets drawn into the overlay
// under the immediate-mode button, both screens saved as pictures, and the mouse clicking a widget.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "lobby/lobby.h"
#include "platform/input/input.h"
#include "platform/packages/packages.h"
#include "platform/render/image.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/render/window.h"
#include "platform/scene/content_scenes.h"
#include "platform/storage/preferences.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_paths.h"

namespace quelmo {
namespace {

// Distinct colours on a coarse grid, each channel in steps of 16.
size_t colourCount(const render::Image& image) {
  // Each sampled pixel becomes a 12-bit key and the set drops repeats. An image of size zero
  // yields 0, so a picture that failed to load misses the thresholds of 8.
  std::set<uint32_t> colours;
  for (int y = 0; y < image.height; y += 8)
    for (int x = 0; x < image.width; x += 8) {
      const uint8_t* p = image.pixel(x, y);
      // Keeps the top four bits of red, green and blue: 0xff3366 becomes 0xf36. Shades within the
      // same step of 16 count as one colour, so a slight gradient adds little.
      colours.insert(uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4));
    }
  return colours.size();
}

// SetUp opens one window per test and start() puts an engine on it; a test may call start() again
// with its own content. Events go in through mouse() and pictures come out through picture(), and
// both depend on engine->step() to take effect.
class StartScreensInAWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves the test body unrun, but TearDown still runs, with a null engine.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
    render::WindowSettings settings;
    settings.width = 1280;
    settings.height = 720;
    // The tests read fixed pixels and expect a picture of exactly 1280 by 720, so the drawing size
    // must equal the window size.
    settings.highDpi = false;
    std::string error;
    window = render::Window::open(settings, &error);
    ASSERT_TRUE(window) << error;
    folder = testing::freshTestFolder();
    start(testing::sourceContentFolder());
  }
  // A fresh engine on the window, its content from `content`.
  void start(const std::filesystem::path& content) {
    // The old engine goes before the new one is built; otherwise the assignment below would have
    // two engines alive on one window.
    engine.reset();
    auto registry = std::make_shared<TypeRegistry>();
    ui::registerTypes(*registry);
    render::registerTypes(*registry);
    packages::registerTypes(*registry);
    lobby::registerTypes(*registry);
    EngineConfig c;
    c.name = "screens";
    c.registry = registry;
    c.contentDir = content;
    // Preferences land in the test's own folder, where the click test reads them back.
    c.configDir = folder / "config";
    c.seed = 1;
    c.captureLog = true;
    c.headless = false;
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    inputOf(*engine);
    // Both pointers are taken anew here, since those from an earlier start() belong to an engine
    // that is gone.
    rendering = &render::installRender(*engine, false, window.get());
    gui = &ui::installGui(*engine);
    windowId = SDL_GetWindowID(window->sdlWindow());
  }
  void TearDown() override { engine.reset(); }  // before the window

  // The request is only carried out by the step that follows, so taking a picture also advances
  // the engine by one frame. A file that can't be loaded gives an empty image.
  render::Image picture(const std::string& name) {
    const auto path = folder / (name + ".png");
    rendering->requestScreenshot(path.string());
    engine->step();
    auto image = render::loadImage(path);
    return image ? *image : render::Image();
  }
  // Only queues the event; the caller must step the engine before checking its effect.
  void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = windowId;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = windowId;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // error, so comparing with 1 catches both failures.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  std::filesystem::path folder;
  // Declared before the engine so that it is destroyed after it, in the same order that TearDown
  // keeps.
  std::unique_ptr<render::Window> window;
  std::unique_ptr<Engine> engine;
  RenderSystem* rendering = nullptr;
  ui::GuiSystem* gui = nullptr;
  uint32_t windowId = 0;
};

TEST_F(StartScreensInAWindow, BothScreensDrawTheirWidgetsAndTheStartScreenItsEnterButton) {
  ASSERT_TRUE(engine->loadSceneNow("StartScreen"));
  for (int i = 0; i < 3; ++i) engine->step();
  EXPECT_TRUE(gui->windowed());
  const render::Image start = picture("StartScreen");
  ASSERT_EQ(glm::ivec2(start.width, start.height), glm::ivec2(1280, 720));
  EXPECT_GE(colourCount(start), 8u) << "title, sky, ridges, sun: not a blank picture";
  // ENTER at (565, 580), 150 by 50, from the top left: its fill is the skin's blue, unlike the sky
  // around it; its caption is white.
  auto blueness = [](const uint8_t* p) { return int(p[2]) - int(p[0]); };
  // Ten pixels in from the button's top left corner, clear of the caption; the point below lies 20
  // pixels left of its edge at 565.
  const uint8_t* inside = start.pixel(575, 590);
  const uint8_t* outside = start.pixel(545, 590);
  EXPECT_GT(blueness(inside), 60) << "the button's fill";
  EXPECT_LT(blueness(outside), blueness(inside) - 20) << "the sky beside the button";
  int bright = 0;
  // Row 605 is the button's middle, 580 + 25, and the columns surround its centre at 640. Fill
  // that passes the blueness check has red of at most 194, so it can't count as bright.
  for (int x = 600; x < 680; ++x)
    if (start.pixel(x, 605)[0] > 200) ++bright;
  EXPECT_GT(bright, 3) << "the caption across the middle of the button";
  const uint8_t* sun = start.pixel(940, 400);
  EXPECT_GT(sun[0], 200) << "the orange sun widget";

  ASSERT_TRUE(engine->loadSceneNow("GenderChoice"));
  for (int i = 0; i < 3; ++i) engine->step();
  const render::Image gender = picture("GenderChoice");
  EXPECT_GE(colourCount(gender), 8u);
  // The two points mirror each other about the centre, 640 - 170 and 640 + 170.
  const uint8_t* manShirt = gender.pixel(470, 400);
  const uint8_t* womanShirt = gender.pixel(810, 400);
  EXPECT_GT(manShirt[2], manShirt[0]) << "the man's blue shirt";
  EXPECT_GT(womanShirt[0], womanShirt[2]) << "the woman's rose shirt";
}

// The pictures of image widgets on the GL renderer go with the last scene that shows them.
TEST_F(StartScreensInAWindow, ASceneChangeReleasesThePicturesOnlyTheOldSceneShowed) {
  const auto content = folder / "content";
  std::filesystem::create_directories(content / "resources/ui");
  // Both files hold the same pixels, so a count of two copies shows that pictures are told apart
  // by path and not by content.
  for (const char* name : {"old", "shared"})
    ASSERT_TRUE(render::writePng(content / "resources/ui" / (std::string(name) + ".png"),
                                 render::Image(4, 4, 0xff3366ffu)));
  auto write = [](const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  };
  auto image = [](const char* name, const char* picture, int x) {
    return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [{"type": "RectTransform", "fields": {"size": [100, 100]}},
            {"type": "Image", "fields": {"sprite": ")" +
           picture + R"("}}]})";
  };
  write(content / "build.json", R"({"scenes": ["Old", "New"]})");
  write(content / "scenes/Old.json",
        R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
            image("A", "ui/old", -200) + "," + image("B", "ui/shared", 200) + "]}]}");
  write(content / "scenes/New.json",
        R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
            image("C", "ui/shared", 0) + "]}]}");
  start(content);
  ASSERT_TRUE(engine->loadSceneNow("Old"));
  engine->step();
  EXPECT_EQ(gui->pictureCopies(), 2u);
  ASSERT_TRUE(engine->loadSceneNow("New"));
  // Checked before any step: the release belongs to the scene change itself, not to the next frame
  // drawn.
  EXPECT_EQ(gui->pictureCopies(), 1u) << "the old scene's own picture is released, the shared one kept";
  EXPECT_FALSE(engine->resources().cached<ui::ImageResource>("ui/old"));
  engine->step();
  // Drawing the new scene reuses the kept copy of the shared picture instead of adding another.
  EXPECT_EQ(gui->pictureCopies(), 1u);
  // Going back proves that a released picture can be loaded and copied again.
  ASSERT_TRUE(engine->loadSceneNow("Old"));
  engine->step();
  EXPECT_EQ(gui->pictureCopies(), 2u);
}

TEST_F(StartScreensInAWindow, AMouseClickOnACardStoresTheChoiceAndLoadsTheWorld) {
  ASSERT_TRUE(engine->loadSceneNow("GenderChoice"));
  for (int i = 0; i < 3; ++i) engine->step();
  // The point lies on the woman's card, in the column where the other test samples her shirt.
  // Move, press and release each get their own step, so the engine meets them in separate frames.
  mouse(SDL_MOUSEMOTION, 810, 380);
  engine->step();
  mouse(SDL_MOUSEBUTTONDOWN, 810, 380);
  engine->step();
  mouse(SDL_MOUSEBUTTONUP, 810, 380);
  engine->step();
  EXPECT_EQ(engine->sceneName(), "demo scene2");
  // A separate Preferences object reads the stored choice from the folder; the fallback differs
  // from the expected value, so a missing entry fails.
  EXPECT_EQ(Preferences(folder / "config").getString("Sex", "No Name"), "woman");
}

}  // namespace
}  // namespace quelmo
