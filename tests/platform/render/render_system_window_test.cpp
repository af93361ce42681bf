// The render system on a real window (under a virtual display): events into Input and to listeners,
// the drawn frame, the swap and screenshots of what the window shows.

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera_component.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/render/window.h"
#include "platform/scene/content_scenes.h"
#include "tests/platform/render/scene_change_content.h"
#include "tests/support/test_paths.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace quelmo {
namespace {

// Holds a real 320 by 240 window and an engine that draws into it. The helpers put hand-made SDL
// events in SDL's queue, where they wait until the next engine->step() takes them, so a test
// pushes first, steps, and then looks at Input, the listeners or the engine.
class RenderSystemWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but TearDown still runs, with engine still
    // null; resetting a null pointer does nothing.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
    render::WindowSettings settings;
    settings.width = 320;
    settings.height = 240;
    std::string error;
    window = render::Window::open(settings, &error);
    ASSERT_TRUE(window) << error;
    auto registry = std::make_shared<TypeRegistry>();
    render::registerTypes(*registry);
    EngineConfig c;
    c.name = "window-test";
    c.registry = registry;
    c.seed = 1;
    c.captureLog = true;
    c.headless = false;
    engine = std::make_unique<Engine>(c);
    // The engine side gets a plain pointer, so the fixture stays the window's owner and has to
    // keep it alive for as long as the engine lives.
    rendering = &render::installRender(*engine, false, window.get());
    input = &inputOf(*engine);
    windowId = SDL_GetWindowID(window->sdlWindow());
    // What the display says about the new window (where the pointer is, focus) comes first.
    for (int i = 0; i < 3; ++i) {
      // Three rounds of 20 ms give the display about 60 ms to send its first events, and the steps
      // use them up before a test pushes its own.
      SDL_Delay(20);
      engine->step();
    }
  }
  void TearDown() override { engine.reset(); }  // before the window

  // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on error. The assertion leaves only this helper, so the test goes on after a failure
  // here.
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // Just the keycode is filled in and the scancode stays 0, so names such as "W" have to be found
  // from the keycode.
  void key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId;
    e.key.keysym.sym = k;
    push(e);
  }
  // x and y count from the window's top left corner, as SDL gives them, while Input counts y from
  // the bottom.
  void button(int x, int y, uint8_t b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowId;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  void motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  }
  void windowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = static_cast<uint8_t>(id);
    push(e);
  }

  std::unique_ptr<render::Window> window;
  std::unique_ptr<Engine> engine;
  // This and input point into objects that belong to the engine. A test that replaces the engine
  // has to fetch what it uses again.
  RenderSystem* rendering = nullptr;
  Input* input = nullptr;
  uint32_t windowId = 0;
};

TEST_F(RenderSystemWindow, EventsReachInputAndListenersInTheSameFrame) {
  std::vector<uint32_t> seen;
  rendering->addWindowEventListener([&](const SDL_Event& e) { seen.push_back(e.type); });
  // Throws for whatever event it gets. The frame has to go on all the same: Input and the first
  // listener still get their events, and the message ends up in the log.
  rendering->addWindowEventListener([](const SDL_Event&) { throw std::runtime_error("listener broke"); });
  const float height = rendering->screenSize().y;
  EXPECT_EQ(rendering->screenSize(), Vec2(window->drawableSize()));
  EXPECT_EQ(engine->screenWidth(), window->drawableSize().x);

  key(SDLK_w, true);
  key(SDLK_LSHIFT, true);
  motion(30, 40);
  // Pushed after the motion to (30, 40), so its own position is the one that must remain. With a
  // drawable height of 240, y = 50 from the top becomes 190 from the bottom.
  button(100, 50, SDL_BUTTON_RIGHT, true);
  engine->step();
  EXPECT_TRUE(input->getKeyDown("W"));
  EXPECT_TRUE(input->getKey("Left Shift"));
  EXPECT_TRUE(input->getKeyDown("Mouse1"));
  EXPECT_EQ(input->mousePosition(), Vec2(100, height - 50)) << "the last position, from the bottom left";
  // Counts single event types, W and Left Shift making 2, because the display may add events of
  // other types to the list.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), uint32_t(SDL_KEYDOWN)), 2);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), uint32_t(SDL_MOUSEBUTTONDOWN)), 1);
  EXPECT_GE(engine->log().countContaining("window event listener failed: listener broke"), 1u);

  key(SDLK_w, false);
  button(100, 50, SDL_BUTTON_RIGHT, false);
  engine->step();
  EXPECT_TRUE(input->getKeyUp("W"));
  EXPECT_TRUE(input->getKeyUp("Mouse1"));
  EXPECT_TRUE(input->getKey("Left Shift"));

  // No key-up was pushed for Left Shift, so the release can come only from the handling of the
  // lost focus.
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  engine->step();
  EXPECT_FALSE(input->getKey("Left Shift")) << "what was held is let go when the window loses focus";

  EXPECT_FALSE(engine->quitRequested());
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  engine->step();
  EXPECT_TRUE(engine->quitRequested());
}

// On a real GL context: the GL texture and buffers of what only the old scene drew are deleted at a scene
// change; the texture the new scene draws too is the same GL object.
TEST_F(RenderSystemWindow, ASceneChangeDeletesTheGlCopiesOnlyTheOldSceneUsed) {
  auto dir = testing::freshTestFolder();
  testing::writeSceneChangeContent(dir);
  // The engine from SetUp has no content folder, so one with contentDir set takes its place. The
  // first goes before the second is made, so the two never share the window.
  engine.reset();
  auto registry = std::make_shared<TypeRegistry>();
  render::registerTypes(*registry);
  EngineConfig c;
  c.name = "window-test";
  c.registry = registry;
  c.seed = 1;
  c.captureLog = true;
  c.headless = false;
  c.contentDir = dir;
  engine = std::make_unique<Engine>(c);
  installContent(*engine);
  rendering = &render::installRender(*engine, false, window.get());
  ASSERT_TRUE(engine->loadSceneNow("Old"));
  engine->step();
  // Goes from an object's name to the texture of its first material. The object must be in the
  // current scene and have a MeshRenderer, since both results are used unchecked.
  auto materialTexture = [&](const std::string& name) {
    return engine->find(name)->getComponent<MeshRenderer>()->material(0).texture;
  };
  const render::Renderer& renderer = rendering->renderer();
  // The GL names are kept as plain numbers, because "Gone" can no longer be looked up once the new
  // scene is in.
  const GLuint shared = renderer.glTexture(rendering->textureFor(materialTexture("Shared")));
  const GLuint old = renderer.glTexture(rendering->textureFor(materialTexture("Gone")));
  ASSERT_NE(shared, 0u);
  ASSERT_NE(old, 0u);
  EXPECT_TRUE(glIsTexture(shared) && glIsTexture(old));

  ASSERT_TRUE(engine->loadSceneNow("New"));
  // Looked at before anything new is made, which might be given the freed name.
  EXPECT_FALSE(glIsTexture(old)) << "the old scene's own picture is deleted from the GL context";
  EXPECT_TRUE(glIsTexture(shared));
  engine->step();
  EXPECT_EQ(renderer.glTexture(rendering->textureFor(materialTexture("Again"))), shared);
  // The old scene drew the model "models/triangle"; the new one draws just the built-in "sphere",
  // which this count leaves out.
  EXPECT_EQ(rendering->meshCopies(), 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderSystemWindow, DrawsTheSceneAndSavesWhatTheWindowShows) {
  SceneObject& eye = engine->createObject("Eye");
  Camera* camera = eye.addComponent<Camera>();
  camera->clearColor = Color{0, 0, 1, 1};
  SceneObject& box = engine->createObject("Box");
  box.transform().setLocalPosition(Vec3(0, 0, 3));
  MeshRenderer* renderer = box.addComponent<MeshRenderer>();
  renderer->setMesh("box");
  // Unlit, so that the colour reaches the screen unchanged and the red channel can be compared
  // with exactly 255.
  MeshMaterial unlit(Color{1, 0, 0, 1});
  unlit.unlit = true;
  renderer->setMaterial(0, unlit);

  engine->setTargetFrameRate(30);
  auto shot = testing::freshTestFolder() / "window.png";
  // This only places the request; the picture is written during the following step, so the file
  // can be read after that.
  rendering->requestScreenshot(shot.string());
  engine->step();
  EXPECT_EQ(window->frameRateCap(), 30) << "the engine's cap reaches the window";
  EXPECT_FALSE(window->vsync());
  std::string error;
  auto image = render::loadImage(shot, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(glm::ivec2(image->width, image->height), window->drawableSize());
  const uint8_t* centre = image->pixel(image->width / 2, image->height / 2);
  const uint8_t* corner = image->pixel(2, 2);
  EXPECT_EQ(centre[0], 255) << "the unlit red box in front of the camera";
  EXPECT_EQ(centre[2], 0);
  EXPECT_EQ(corner[2], 255) << "the clear colour around it";
  EXPECT_EQ(corner[0], 0);
}

}  // namespace
}  // namespace quelmo
