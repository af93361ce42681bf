/*
 * Exercises the renderer without a window or GL objects, judging it by its frame statistics, its
 * handles and the image it captures. Tests create meshes or textures, wrap mesh handles in draw
 * items and send them with cameras through the fixture's draw(), which runs beginFrame, render and
 * stats in that order. The statistics come back as a reference into the renderer, so a number
 * needed after another draw has to be copied first. The camera stands at z = -10 and looks towards
 * positive z, so an item at the origin is 10 units in front of it.
 */
#include "platform/render/renderer.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <stdexcept>
#include <vector>

namespace quelmo::render {
namespace {

class HeadlessRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    RendererSettings settings;
    settings.headless = true;
    settings.headlessScreenSize = glm::ivec2(64, 32);
    renderer = Renderer::create(settings);
    ASSERT_TRUE(renderer);
    camera.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -10));
  }

  DrawItem itemAt(MeshId mesh, glm::vec3 position) {
    DrawItem item;
    item.mesh = mesh;
    item.world = glm::translate(glm::mat4(1.0f), position);
    return item;
  }

  const FrameStats& draw(const std::vector<DrawItem>& items, const std::vector<Camera>& cameras) {
    // A size of zero leaves the headless size from SetUp in force, which is why the capture test
    // gets a frame of 64 by 32.
    renderer->beginFrame(glm::ivec2(0));
    FrameScene scene;
    scene.items = items;
    scene.cameras = cameras;
    renderer->render(scene);
    return renderer->stats();
  }

  std::unique_ptr<Renderer> renderer;
  Camera camera;
};

TEST_F(HeadlessRenderer, DrawsOnlyWhatTheCameraShouldSee) {
  MeshId box = renderer->createMesh(makeBox());
  DrawItem visible = itemAt(box, glm::vec3(0, 0, 0));
  DrawItem disabled = visible;
  disabled.enabled = false;
  DrawItem otherLayer = visible;
  // The masks share no bit (2 & 1 is 0), so the camera passes over this item though it stands in
  // plain view.
  otherLayer.layerMask = 2;
  DrawItem behind = itemAt(box, glm::vec3(0, 0, -20));
  DrawItem beyondFar = itemAt(box, glm::vec3(0, 0, 1500));
  // Its centre is 989.6 + 10 = 999.6 units from the camera, against 1510 for beyondFar. A far clip
  // of 350 later drops it too, leaving one item.
  DrawItem nearFarEdge = itemAt(box, glm::vec3(0, 0, 989.6f));  // its near face is just inside
  camera.cullingMask = 1;
  const FrameStats& stats = draw({visible, disabled, otherLayer, behind, beyondFar, nearFarEdge}, {camera});
  EXPECT_EQ(stats.cameras, 1);
  // What remains is visible and nearFarEdge: two boxes of 12 triangles each, hence 24.
  EXPECT_EQ(stats.itemsDrawn, 2);
  EXPECT_EQ(stats.triangles, 24);

  // A shorter far clip (as the low quality level's view settings set) drops the distant box.
  camera.farClip = 350.0f;
  EXPECT_EQ(draw({visible, nearFarEdge}, {camera}).itemsDrawn, 1);
}

TEST_F(HeadlessRenderer, DestroyedMeshHandlesStayDead) {
  MeshId first = renderer->createMesh(makeBox());
  renderer->destroyMesh(first);
  MeshId second = renderer->createMesh(makeSphere());
  // Both handles name the same slot, so a handle must carry more than the slot number to tell the
  // dead mesh from the new one. Otherwise the old handle would draw the sphere and report its
  // bounds.
  EXPECT_EQ(first.index, second.index) << "the slot is reused";
  EXPECT_FALSE(renderer->alive(first));
  EXPECT_TRUE(renderer->alive(second));
  EXPECT_EQ(draw({itemAt(first, glm::vec3(0))}, {camera}).itemsDrawn, 0);
  EXPECT_FALSE(renderer->meshBounds(first).has_value());
}

TEST_F(HeadlessRenderer, MaterialsPerSubMesh) {
  MeshData twoParts = makeBox();
  // Each part is a first index and a count: the box's 36 indices are split into 18 and 18, or 6
  // triangles each. One material for two parts forces the choice of what the second part uses.
  twoParts.subMeshes = {SubMesh{0, 18}, SubMesh{18, 18}};
  MeshId mesh = renderer->createMesh(twoParts);
  std::vector<Material> materials(1);
  DrawItem item = itemAt(mesh, glm::vec3(0));
  item.materials = materials;
  const FrameStats& stats = draw({item}, {camera});
  EXPECT_EQ(stats.drawCalls, 2) << "the last material repeats for the second sub-mesh";
  EXPECT_EQ(stats.triangles, 12);
}

TEST_F(HeadlessRenderer, PrimitivesFollowTheQualityLevel) {
  MeshId sphere = renderer->primitiveMesh(PrimitiveShape::Sphere);
  EXPECT_EQ(renderer->primitiveMesh(PrimitiveShape::Sphere), sphere) << "shared";
  // Destroying a primitive has no effect, since other users hold the same handle. That handle also
  // stays valid when the quality level changes, and then draws a mesh with another number of
  // triangles.
  renderer->destroyMesh(sphere);
  EXPECT_TRUE(renderer->alive(sphere)) << "the renderer owns its primitives";
  renderer->setQualityLevel(0);
  int64_t low = draw({itemAt(sphere, glm::vec3(0))}, {camera}).triangles;
  renderer->setQualityLevel(3);
  int64_t high = draw({itemAt(sphere, glm::vec3(0))}, {camera}).triangles;
  EXPECT_EQ(low, int64_t(makePrimitive(PrimitiveShape::Sphere, 0).triangleCount()));
  EXPECT_EQ(high, int64_t(makePrimitive(PrimitiveShape::Sphere, 3).triangleCount()));
  // Levels outside 0 to 3 are clamped to the nearest end: 9 becomes 3 and -1 becomes 0.
  renderer->setQualityLevel(9);
  EXPECT_EQ(renderer->qualityLevel(), 3);
  renderer->setQualityLevel(-1);
  EXPECT_EQ(renderer->qualityLevel(), 0);
}

TEST_F(HeadlessRenderer, CaptureShowsCameraClearsInDepthOrder) {
  Camera back = camera;
  back.clearColor = glm::vec4(0, 0, 1, 1);
  back.depth = 0;
  Camera front = camera;
  front.clearColor = glm::vec4(1, 0, 0, 1);
  // The left half of the frame, x from 0 up to 32 of 64. Pixel 10 lies in it and must be red,
  // pixel 50 outside it and must be blue. Drawn in list order, the blue clear would come last and
  // cover both.
  front.viewport = Rect{0.0f, 0.0f, 0.5f, 1.0f};
  front.depth = 1;
  Camera inactive = camera;
  inactive.active = false;
  // The highest depth of the three, so its green would cover the whole frame if the active flag
  // were ignored.
  inactive.depth = 5;
  inactive.clearColor = glm::vec4(0, 1, 0, 1);
  // Listed in the wrong order on purpose: depth decides.
  draw({}, {front, inactive, back});
  EXPECT_EQ(renderer->stats().cameras, 2);
  Image frame = renderer->captureFrame();
  ASSERT_EQ(frame.width, 64);
  ASSERT_EQ(frame.height, 32);
  EXPECT_EQ(frame.pixel(10, 5)[0], 255);
  EXPECT_EQ(frame.pixel(10, 5)[2], 0);
  EXPECT_EQ(frame.pixel(50, 5)[2], 255);
  EXPECT_EQ(frame.pixel(50, 5)[0], 0);

  auto path = quelmo::testing::freshTestFolder() / "shot.png";
  std::string error;
  ASSERT_TRUE(renderer->saveScreenshot(path, &error)) << error;
  auto loaded = loadImage(path, &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->rgba, frame.rgba);
}

TEST_F(HeadlessRenderer, TexturesKeepNameAndSize) {
  TextureSettings settings;
  settings.name = "logo";
  TextureId id = renderer->createTexture(Image(8, 4, 0xFF0000FFu), settings);
  EXPECT_EQ(renderer->textureName(id), "logo");
  EXPECT_EQ(renderer->textureSize(id), glm::ivec2(8, 4));
  EXPECT_EQ(renderer->glTexture(id), 0u) << "headless has no GL objects";
  renderer->updateTexture(id, Image(2, 2));
  EXPECT_EQ(renderer->textureSize(id), glm::ivec2(2, 2));
  renderer->destroyTexture(id);
  EXPECT_FALSE(renderer->alive(id));
  // A dead handle yields an empty name and no exception, whereas creating a texture from an empty
  // image throws.
  EXPECT_EQ(renderer->textureName(id), "");
  EXPECT_THROW(renderer->createTexture(Image()), std::invalid_argument);
}

TEST_F(HeadlessRenderer, BadMeshDataIsRefused) {
  MeshData bad = makeQuad();
  // A quad has 6 indices, so one more makes 7. The exception is caught by hand because its text is
  // compared as well as its type.
  bad.indices.push_back(0);
  try {
    renderer->createMesh(bad);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "mesh \"quad\": index count 7 is not a multiple of 3");
  }
}

}  // namespace
}  // namespace quelmo::render
