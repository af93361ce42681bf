#include "platform/render/camera.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace quelmo::render {
namespace {

constexpr glm::vec2 kScreen(1280.0f, 720.0f);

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
  EXPECT_NEAR(ray.origin.x, cam.nearClip, 1e-4f);
  Ray right = screenPointToRay(cam, kScreen, glm::vec2(1000, 360));
  EXPECT_LT(right.direction.z, 0.0f) << "turned right of +x is towards -z";
}

TEST(CameraMath, ViewportClampsToTheScreen) {
  Camera cam;
  cam.viewport = Rect{-0.5f, 0.25f, 1.0f, 2.0f};
  EXPECT_EQ(pixelViewport(cam, kScreen), (Rect{0.0f, 180.0f, 640.0f, 540.0f}));
}

}  // namespace
}  // namespace quelmo::render
