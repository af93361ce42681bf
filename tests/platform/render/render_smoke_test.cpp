// Renders real pictures through GL under a (virtual) display and checks what they show.

#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "tests/support/test_paths.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <set>

namespace quelmo::render {
namespace {

// Opens a window, draws a small set of primitives through the GL renderer and judges the captured
// pixels by colour, by comparison between quality levels and by comparison between places in the
// picture. SetUp builds the window, then the renderer, then the shared camera, materials, items
// and sun; tests may change these before calling frame(). pixelAt() finds a world point in the
// picture through that same camera. One test leaves drawing aside and pushes SDL events through
// the window.
class RenderSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, which matters because window and
    // renderer are still null.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
    WindowSettings settings;
    settings.width = 640;
    settings.height = 360;
    settings.frameRateCap = 30;
    std::string error;
    // The window comes first because the renderer needs its GL context.
    window = Window::open(settings, &error);
    ASSERT_TRUE(window) << error;
    renderer = Renderer::create(RendererSettings{}, &error);
    ASSERT_TRUE(renderer) << error;
    folder = quelmo::testing::freshTestFolder();

    // lookAtLH gives the world-to-camera matrix, while camera.world places the camera in the
    // world, hence the inverse.
    camera.world = glm::inverse(glm::lookAtLH(glm::vec3(0, 4, -12), glm::vec3(0, 1, 10), glm::vec3(0, 1, 0)));
    camera.farClip = 200.0f;
    camera.clearColor = glm::vec4(0.35f, 0.55f, 0.85f, 1.0f);
    ground = {Material{glm::vec4(0.3f, 0.6f, 0.25f, 1)}};
    red = {Material{glm::vec4(0.9f, 0.15f, 0.1f, 1)}};
    white = {Material{glm::vec4(0.95f, 0.95f, 0.95f, 1)}};
    blue = {Material{glm::vec4(0.15f, 0.3f, 0.9f, 1)}};
    glass = {Material{glm::vec4(1.0f, 1.0f, 0.2f, 0.5f)}};
    // The two red boxes differ just in distance, z 0 and z 60, so a difference in colour between
    // them comes from the fog. The half-transparent box stands in front of the sphere.
    items = {
        item(PrimitiveShape::Plane, ground, glm::vec3(0, 0, 40), glm::vec3(10, 1, 10)),
        item(PrimitiveShape::Box, red, glm::vec3(-2.5f, 1, 0), glm::vec3(2)),
        item(PrimitiveShape::Sphere, white, glm::vec3(0.5f, 1, 0), glm::vec3(2)),
        item(PrimitiveShape::Cylinder, blue, glm::vec3(3.5f, 1, 1)),
        item(PrimitiveShape::Capsule, white, glm::vec3(6, 1, 3)),
        item(PrimitiveShape::Box, red, glm::vec3(-2.5f, 1, 60), glm::vec3(2)),
        item(PrimitiveShape::Box, glass, glm::vec3(0.5f, 1, -3), glm::vec3(1.2f)),
    };
    // Points down and away from the camera, so the faces turned towards the viewer are lit.
    sun.direction = glm::vec3(0.3f, -1.0f, 0.8f);
  }

  DrawItem item(PrimitiveShape shape, const std::vector<Material>& materials, glm::vec3 at,
                glm::vec3 scale = glm::vec3(1)) {
    DrawItem d;
    d.mesh = renderer->primitiveMesh(shape);
    d.materials = materials;
    d.world = glm::scale(glm::translate(glm::mat4(1.0f), at), scale);
    return d;
  }

  // Draws the scene once with the given cameras and returns the picture.
  Image frame(const std::vector<Camera>& cameras, bool withOverlay = false) {
    std::vector<WindowEvent> events;
    window->pollEvents(events);
    FrameScene scene;
    scene.items = items;
    scene.cameras = cameras;
    scene.sun = sun;
    PointLight lamp{glm::vec3(0.5f, 3.5f, -1.5f), glm::vec3(1.0f, 0.8f, 0.4f), 1.5f, 6.0f, true};
    // The span refers to the local lamp without copying it, so the scene must not be used after
    // this function returns.
    scene.pointLights = std::span<const PointLight>(&lamp, 1);
    scene.fog = Fog{true, FogMode::Linear, glm::vec3(0.7f, 0.75f, 0.8f), 10.0f, 90.0f, 0.0f};
    renderer->beginFrame(window->drawableSize());
    renderer->render(scene);
    if (withOverlay) {
      renderer->overlay().quad(glm::mat4(1.0f), Rect{10, 10, 40, 20}, glm::vec4(1, 0, 1, 1));
      renderer->flushOverlay();
    }
    // Captured before the swap, because the back buffer's content is undefined afterwards.
    Image image = renderer->captureFrame();
    window->swap();
    return image;
  }

  // Valid for pictures drawn with the fixture's camera over the full window. The point must be in
  // view, as the position is not range-checked, and something in front of it would be read
  // instead.
  glm::vec3 pixelAt(const Image& image, glm::vec3 world) {
    glm::vec3 s = worldToScreenPoint(camera, glm::vec2(image.width, image.height), world);
    // Screen y runs up and image rows run down: in a picture 360 high, y 100 is row 259.
    const uint8_t* p = image.pixel(int(s.x), image.height - 1 - int(s.y));
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
  }

  // A failed ASSERT leaves this helper alone; the calling test carries on with its own checks.
  void save(const Image& image, const std::string& name) {
    std::string error;
    ASSERT_TRUE(writePng(folder / name, image, &error)) << error;
  }

  // Declared before the renderer and so destroyed after it, which keeps the GL context available
  // while the renderer is torn down.
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::filesystem::path folder;
  Camera camera;
  std::vector<Material> ground, red, white, blue, glass;
  std::vector<DrawItem> items;
  DirectionalLight sun;
};

TEST_F(RenderSmoke, PrimitivesWithSunAndFog) {
  Image image = frame({camera});
  save(image, "primitives.png");
  ASSERT_EQ(glm::ivec2(image.width, image.height), window->drawableSize());

  // Not blank: many colours, and most of the lower half is not the clear colour.
  std::set<uint32_t> colours;
  int notSky = 0;
  for (int y = image.height / 2; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      // Packs the three channels into one number, so the set counts distinct colours.
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      // 217 is the clear colour's blue, 0.85 * 255 = 216.75 rounded; up to 8 steps away still
      // counts as sky.
      if (std::abs(p[2] - 217) > 8) ++notSky;
    }
  }
  EXPECT_GT(colours.size(), 200u);
  EXPECT_GT(notSky, image.width * image.height / 4);

  // The near box's sunlit front is lit, not just ambient: front faces survive culling.
  glm::vec3 nearBox = pixelAt(image, glm::vec3(-2.5f, 1.2f, -1.0f));
  EXPECT_GT(nearBox.r, 0.5f);
  EXPECT_LT(nearBox.g, 0.35f);
  // The same box far away sinks into the fog colour.
  glm::vec3 farBox = pixelAt(image, glm::vec3(-2.5f, 1.2f, 59.0f));
  const glm::vec3 fog(0.7f, 0.75f, 0.8f);
  // Linear fog runs from 10 to 90. The far face is about 71 units from the camera, (71 - 10) / 80
  // = 0.76 fog, while the near one at about 11 units has almost none.
  EXPECT_LT(glm::distance(farBox, fog), glm::distance(nearBox, fog) * 0.5f);
  EXPECT_GT(renderer->stats().drawCalls, 5);
}

TEST_F(RenderSmoke, QualityLevelsLookDifferent) {
  std::vector<Image> levels;
  for (int q = 0; q < 4; ++q) {
    renderer->setQualityLevel(q);
    levels.push_back(frame({camera}));
    save(levels.back(), "quality" + std::to_string(q) + ".png");
  }
  // Counts pixels whose red and green together differ by more than 12, so rounding noise stays
  // out. Both pictures must have the same size.
  auto differing = [](const Image& a, const Image& b) {
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
      if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) + std::abs(int(a.rgba[i + 1]) - int(b.rgba[i + 1])) > 12)
        ++n;
    }
    return n;
  };
  for (int q = 1; q < 4; ++q)
    EXPECT_GT(differing(levels[size_t(q - 1)], levels[size_t(q)]), 200) << "level " << q;
  // Level 0 has no fog: the far box keeps its own colour.
  renderer->setQualityLevel(0);
  glm::vec3 farBox = pixelAt(levels[0], glm::vec3(-2.5f, 1.2f, 59.0f));
  // Red minus green is 0.75 in the material. In the fog colour green exceeds red, so heavy fog
  // would push the difference below the limit.
  EXPECT_GT(farBox.r - farBox.g, 0.3f);
}

TEST_F(RenderSmoke, SunShadowsFromLevelTwo) {
  // A pole with the sun low from the left: its shadow runs along +x on the ground.
  items = {item(PrimitiveShape::Plane, ground, glm::vec3(0, 0, 10), glm::vec3(4, 1, 4)),
           item(PrimitiveShape::Box, red, glm::vec3(0, 2, 5), glm::vec3(0.5f, 4, 0.5f))};
  // At 45 degrees the pole, 4 high, casts a shadow 4 long. The point at x 2, z 5 lies in the
  // middle of it; the one at z 3 is beside the strip, which is 0.5 wide.
  sun.direction = glm::vec3(1.0f, -1.0f, 0.0f);
  const glm::vec3 inShadow(2.0f, 0.0f, 5.0f), inSun(2.0f, 0.0f, 3.0f);
  for (int q : {1, 2, 3}) {
    renderer->setQualityLevel(q);
    Image image = frame({camera});
    save(image, "shadow" + std::to_string(q) + ".png");
    // Both points lie on the same ground material, so dividing cancels its colour and leaves the
    // difference in light.
    const float ratio = pixelAt(image, inShadow).g / pixelAt(image, inSun).g;
    if (q == 1) {
      EXPECT_NEAR(ratio, 1.0f, 0.05f) << "no shadows at level 1";
    } else {
      EXPECT_LT(ratio, 0.7f) << "level " << q;
    }
  }
}

TEST_F(RenderSmoke, WindowEventsInPlainForm) {
  EXPECT_EQ(window->frameRateCap(), 30);
  EXPECT_FALSE(window->vsync()) << "a frame-rate cap turns vsync off";
  EXPECT_EQ(keyName(SDLK_LSHIFT), "left shift");
  EXPECT_EQ(keyName(SDLK_c), "c");

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = SDL_GetWindowID(window->sdlWindow());
  key.key.keysym.sym = SDLK_c;
  key.key.keysym.scancode = SDL_SCANCODE_C;
  key.key.repeat = 1;
  SDL_PushEvent(&key);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 7;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  finger.tfinger.pressure = 1.0f;
  SDL_PushEvent(&finger);
  std::vector<WindowEvent> events;
  window->pollEvents(events);
  std::vector<WindowEvent> mine;
  // A real window can add events of its own, so just the two kinds pushed here are kept, in their
  // order of arrival.
  for (const WindowEvent& e : events) {
    if (e.kind == WindowEventKind::KeyDown || e.kind == WindowEventKind::TouchDown) mine.push_back(e);
  }
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].key, SDLK_c);
  EXPECT_EQ(mine[0].scancode, SDL_SCANCODE_C);
  EXPECT_TRUE(mine[0].repeat);
  EXPECT_EQ(mine[1].fingerId, 7);
  const glm::vec2 drawable(window->drawableSize());
  // SDL gives touches as fractions of the window. With a drawable of 640 x 360 this one becomes
  // (320, 90).
  EXPECT_EQ(mine[1].position, glm::vec2(0.5f, 0.25f) * drawable) << "pixels from the top left";

  window->setFullscreen(true);
  EXPECT_TRUE(window->fullscreen());
  window->toggleFullscreen();
  EXPECT_FALSE(window->fullscreen());
}

TEST_F(RenderSmoke, CamerasAndOverlay) {
  // Passed to frame() ahead of the main camera, so drawing it last has to come from its depth.
  // Viewport y runs up, which puts the rectangle in the top right corner.
  Camera corner = camera;
  corner.depth = 1;
  corner.viewport = Rect{0.75f, 0.75f, 0.25f, 0.25f};
  corner.clearColor = glm::vec4(0, 0, 0, 1);
  corner.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 50, 0));  // looks at empty sky
  Image image = frame({corner, camera}, true);
  save(image, "cameras.png");
  const uint8_t* top = image.pixel(image.width - 5, 5);
  EXPECT_EQ(top[0] + top[1] + top[2], 0) << "the higher camera draws last, over the main view";
  // The overlay quad covers x 10 to 50 and y 10 to 30; this pixel is at x 20, about 15 above the
  // bottom edge.
  const uint8_t* overlay = image.pixel(20, image.height - 15);  // overlay y runs up from the bottom
  EXPECT_EQ(overlay[0], 255);
  EXPECT_EQ(overlay[1], 0);
  EXPECT_EQ(overlay[2], 255);
}

}  // namespace
}  // namespace quelmo::render
