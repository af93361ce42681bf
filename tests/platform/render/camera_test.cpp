/*
 * Checks the conversions between world space, screen pixels and rays for perspective, orthographic
 * and screen cameras. Each test builds a camera from a position and a yaw, then compares results
 * with values worked out by hand or converts there and back. Pixels count from the bottom left,
 * and the third screen component is the depth in front of the camera in world units.
 */
#include "platform/render/camera.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace quelmo::render {
namespace {

constexpr glm::vec2 kScreen(1280.0f, 720.0f);

// The rotation is applied first and the translation after it, so the camera turns on the spot.
// With no yaw it looks along +z, and 90 degrees turn it to +x.
Camera cameraAt(glm::vec3 position, float yawDegrees = 0.0f) {
  Camera c;
  c.world =
      glm::rotate(glm::translate(glm::mat4(1.0f), position), glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  return c;
}

TEST(CameraMath, AxesOfTheScreen) {
  Camera cam = cameraAt(glm::vec3(0, 1, -10));
  glm::vec3 ahead = worldToScreenPoint(cam, kScreen, glm::vec3(0, 1, 0));
  EXPECT_NEAR(ahead.x, 640.0f, 1e-3f);
  EXPECT_NEAR(ahead.y, 360.0f, 1e-3f);
  EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
  // +x is to the right of the screen, +y up (screen y runs up from the bottom).
  EXPECT_GT(worldToScreenPoint(cam, kScreen, glm::vec3(1, 1, 0)).x, 640.0f);
  EXPECT_GT(worldToScreenPoint(cam, kScreen, glm::vec3(0, 2, 0)).y, 360.0f);
  EXPECT_LT(worldToScreenPoint(cam, kScreen, glm::vec3(0, 1, -20)).z, 0.0f) << "behind the camera";
}

TEST(CameraMath, ScreenAndWorldRoundTrip) {
  Camera cam = cameraAt(glm::vec3(3, 2, -5), 30.0f);
  // The right half of the screen, pixels 640 to 1280 in x. Results are still full-screen pixels,
  // so the sample points all have x above 640.
  cam.viewport = Rect{0.5f, 0.0f, 0.5f, 1.0f};
  cam.fieldOfView = 45.0f;
  for (glm::vec3 screen : {glm::vec3(700, 100, 4), glm::vec3(1279, 719, 50), glm::vec3(960, 360, 0.5f)}) {
    glm::vec3 world = screenToWorldPoint(cam, kScreen, screen);
    glm::vec3 back = worldToScreenPoint(cam, kScreen, world);
    EXPECT_NEAR(back.x, screen.x, 1e-2f);
    EXPECT_NEAR(back.y, screen.y, 1e-2f);
    EXPECT_NEAR(back.z, screen.z, 1e-3f);
  }
  // The viewport's centre is the right half's centre.
  glm::vec3 centre = worldToScreenPoint(cam, kScreen, glm::vec3(cam.world * glm::vec4(0, 0, 7, 1)));
  EXPECT_NEAR(centre.x, 960.0f, 1e-2f);
  EXPECT_NEAR(centre.y, 360.0f, 1e-2f);
}

TEST(CameraMath, RayThroughThePixel) {
  Camera cam = cameraAt(glm::vec3(0, 0, 0), 90.0f);  // looks along +x
  Ray ray = screenPointToRay(cam, kScreen, glm::vec2(640, 360));
  EXPECT_NEAR(ray.direction.x, 1.0f, 1e-4f);
  // The ray starts on the near plane, not at the camera's position.
  EXPECT_NEAR(ray.origin.x, cam.nearClip, 1e-4f);
  Ray right = screenPointToRay(cam, kScreen, glm::vec2(1000, 360));
  EXPECT_LT(right.direction.z, 0.0f) << "turned right of +x is towards -z";
}

TEST(CameraMath, OrthographicAndScreenProjectionsHaveParallelRays) {
  Camera ortho = cameraAt(glm::vec3(1, 2, -3));
  ortho.projection = Projection::Orthographic;
  ortho.orthographicSize = 5.0f;  // 10 units tall, 1280/720 * 10 wide
  // The camera is at y = 2 and sees 5 units up, so y = 7 is the top edge, pixel 720. The depth is
  // 40 - (-3) = 43.
  glm::vec3 top = worldToScreenPoint(ortho, kScreen, glm::vec3(1, 7, 40));
  EXPECT_NEAR(top.x, 640.0f, 1e-2f);
  EXPECT_NEAR(top.y, 720.0f, 1e-2f) << "the view's top edge, at any distance";
  EXPECT_NEAR(top.z, 43.0f, 1e-3f);
  // Pixel x = 0 is the left edge, half the view's width from the camera, and y = 360 is its middle
  // height. Depth 2 from z = -3 gives -1.
  EXPECT_NEAR(glm::distance(screenToWorldPoint(ortho, kScreen, glm::vec3(0, 360, 2)),
                            glm::vec3(1 - 5.0f * 1280 / 720, 2, -1)),
              0.0f, 1e-3f);

  Camera screen = cameraAt(glm::vec3(0, 0, 0));
  screen.projection = Projection::Screen;
  // The viewport starts at pixel 640, so pixel 650 becomes local x = 10.
  screen.viewport = Rect{0.5f, 0.0f, 0.5f, 1.0f};
  // Camera-local (x, y) is the pixel from the viewport's bottom left.
  EXPECT_NEAR(glm::distance(screenToWorldPoint(screen, kScreen, glm::vec3(650, 20, 0)), glm::vec3(10, 20, 0)),
              0.0f, 1e-3f);
  for (Camera cam : {ortho, screen}) {
    for (glm::vec3 p : {glm::vec3(700, 100, 0), glm::vec3(1279, 719, 50), glm::vec3(960, 360, 0.5f)}) {
      glm::vec3 back = worldToScreenPoint(cam, kScreen, screenToWorldPoint(cam, kScreen, p));
      EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-2f);
    }
    // Two pixels far apart must give the same direction, straight along the camera's +z, since
    // neither projection converges.
    Ray a = screenPointToRay(cam, kScreen, glm::vec2(700, 100));
    Ray b = screenPointToRay(cam, kScreen, glm::vec2(1000, 600));
    EXPECT_NEAR(glm::distance(a.direction, b.direction), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(a.direction, glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
  }
  EXPECT_EQ(viewRectAt(screen, kScreen, 3.0f), (Rect{0, 0, 640, 720}));
}

TEST(CameraMath, ViewportClampsToTheScreen) {
  Camera cam;
  // Horizontally the rectangle runs from -0.5 to 0.5 and is cut to 0 to 0.5, or 640 pixels.
  // Vertically 0.25 to 2.25 is cut to 0.25 to 1, which starts at 180 and is 540 high.
  cam.viewport = Rect{-0.5f, 0.25f, 1.0f, 2.0f};
  EXPECT_EQ(pixelViewport(cam, kScreen), (Rect{0.0f, 180.0f, 640.0f, 540.0f}));
}

}  // namespace
}  // namespace quelmo::render
