#include <gtest/gtest.h>

#include <fstream>

#include "lobby/FramesPerSecond.h"
#include "lobby/lobby.h"
#include "platform/packages/mouse_look.h"
#include "platform/packages/packages.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_paths.h"

namespace quelmo {
namespace {

class ViewSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = testing::freshTestFolder();
    std::ofstream(folder / "build.json") << R"({"scenes": ["World"]})";
    std::filesystem::create_directories(folder / "scenes");
    std::ofstream(folder / "scenes" / "World.json") << R"({"objects": [
      {"name": "Walk Camera", "rotation": [10, 20, 0], "components": [
        {"type": "Camera", "fields": {"farClipPlane": 1000}}, {"type": "MouseLook"}]},
      {"name": "Car Camera", "rotation": [0, 45, 0], "components": [
        {"type": "Camera"}, {"type": "MouseLook", "enabled": false}]},
      {"name": "Settings", "components": [{"type": "FramesPerSecond", "fields": {
        "gamecam": {"ref": "Walk Camera"}, "carcam": {"ref": "Car Camera"}}}]}]})";
    auto registry = std::make_shared<TypeRegistry>();
    ui::registerTypes(*registry);
    render::registerTypes(*registry);
    packages::registerTypes(*registry);
    lobby::registerTypes(*registry);
    EngineConfig c;
    c.registry = registry;
    c.contentDir = folder;
    c.configDir = folder / "config";
    c.seed = 1;
    c.captureLog = true;
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    ASSERT_TRUE(engine->loadSceneNow("World"));
    engine->step();
    settings = engine->find("Settings")->getComponent<FramesPerSecond>();
  }
  Camera& camera(const char* name) { return *engine->find(name)->getComponent<Camera>(); }
  packages::MouseLook& look(const char* name) {
    return *engine->find(name)->getComponent<packages::MouseLook>();
  }

  std::unique_ptr<Engine> engine;
  FramesPerSecond* settings = nullptr;
};

TEST_F(ViewSettings, TheFrameRateIsCappedAtThirtyFromTheStart) {
  EXPECT_EQ(engine->targetFrameRate(), 30);
}

TEST_F(ViewSettings, QualityZeroShortensTheFarClipAndThreeLengthensItOtherLevelsKeepIt) {
  // One run of calls: each level either sets the distance or keeps the previous setting's.
  const struct {
    int level;
    float farClip;
    int engineLevel;
  } steps[] = {{1, 1000, 1}, {0, 350, 0},  {1, 350, 1}, {2, 350, 2}, {3, 2000, 3},
               {2, 2000, 2}, {4, 2000, 3}, {0, 350, 0}, {7, 350, 3}};
  for (const auto& s : steps) {
    settings->SetQuality(s.level);
    EXPECT_EQ(camera("Walk Camera").farClipPlane, s.farClip) << "after SetQuality(" << s.level << ")";
    EXPECT_EQ(engine->qualityLevel(), s.engineLevel) << "after SetQuality(" << s.level << ")";
  }
  EXPECT_EQ(camera("Car Camera").farClipPlane, 1000) << "only the walking camera's distance changes";

  settings->gamecam.reset();
  settings->SetQuality(0);  // no camera: only the level changes
  EXPECT_EQ(engine->qualityLevel(), 0);
}

TEST_F(ViewSettings, TheMouseLookSwitchTurnsBothCamerasOnOrOffAndLevelsThem) {
  settings->enabledRotation(0);
  EXPECT_FALSE(look("Walk Camera").enabled());
  EXPECT_FALSE(look("Car Camera").enabled());
  EXPECT_EQ(camera("Walk Camera").transform().localRotation(), kQuatIdentity);
  EXPECT_EQ(camera("Car Camera").transform().localRotation(), kQuatIdentity);

  camera("Car Camera").transform().setLocalEulerAngles(Vec3(0, 90, 0));
  settings->enabledRotation(1);
  EXPECT_TRUE(look("Walk Camera").enabled());
  EXPECT_TRUE(look("Car Camera").enabled());
  EXPECT_EQ(camera("Car Camera").transform().localRotation(), kQuatIdentity);
}

TEST_F(ViewSettings, MouseLookValuesOtherThanZeroAndOneLeaveBothCamerasUntouched) {
  const Quat walk = camera("Walk Camera").transform().localRotation();
  const Quat car = camera("Car Camera").transform().localRotation();
  for (int par : {2, -1, 10}) {
    settings->rotation = Vec3(5, 5, 5);
    settings->enabledRotation(par);
    EXPECT_TRUE(look("Walk Camera").enabled()) << par;
    EXPECT_FALSE(look("Car Camera").enabled()) << par;
    EXPECT_EQ(camera("Walk Camera").transform().localRotation(), walk) << par;
    EXPECT_EQ(camera("Car Camera").transform().localRotation(), car) << par;
    EXPECT_EQ(settings->rotation, Vec3(0)) << "the rotation is reset first, whatever the value";
  }
}

}  // namespace
}  // namespace quelmo
