// The small behaviours around the helicopter: spinner, self-removal, platform check, start-up fix-up,
// screenshots.

#include "helicopter/Costyl.h"
#include "helicopter/KXGetScreenShoot.h"
#include "helicopter/KXRotate.h"
#include "platform/render/render_system.h"
#include "tests/helicopter/heli_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXGetScreenShoot;
using TarnHeliproject::KXRotate;

class SmallBehavioursTest : public HeliFixture {};

TEST_F(SmallBehavioursTest, RotateTurns10DegreesPerFrameWithRotOr2000PerSecondAboutZ) {
  // "Fan" turns by its rot vector, 10 degrees per unit in each frame; "Rotor" keeps the defaults
  // and turns about z by time.
  load(
      R"([{"name": "Fan", "components": [{"type": "KXRotate", "fields": {"useRot": true, "rot": [0, 1, 0]}}]},
           {"name": "Rotor", "components": [{"type": "KXRotate"}]}])",
      1.0 / 30);
  // Three frames of 1/30 s give Fan 3 x 10 = 30 degrees and Rotor 3 x 2000 / 30 = 200. The fmod
  // changes nothing at 200; it keeps the expectation within one turn if the step count grows.
  steps(3);
  EXPECT_NEAR(obj("Fan").transform().eulerAngles().y, 30, 1e-3f) << "per frame, whatever the frame time";
  EXPECT_NEAR(obj("Rotor").transform().eulerAngles().z, std::fmod(3 * 2000.0f / 30, 360.0f), 1e-2f);
}

TEST_F(SmallBehavioursTest, AutodestroyRemovesItsObjectAfterItsTime) {
  load(R"([{"name": "Smoke", "components": [{"type": "KXAutodestroy", "fields": {"destroyInSec": 0.5}}]},
           {"name": "Dust", "components": [{"type": "KXAutodestroy"}]}])");
  // The times count from the scene's start, not from the previous call. Each check stands 0.05 s
  // before or after the due time, so frame rounding cannot decide the result.
  runUntil(0.45);
  EXPECT_NE(engine->find("Smoke"), nullptr);
  runUntil(0.55);
  EXPECT_EQ(engine->find("Smoke"), nullptr);
  runUntil(2.95);
  EXPECT_NE(engine->find("Dust"), nullptr) << "3 s by default";
  runUntil(3.05);
  EXPECT_EQ(engine->find("Dust"), nullptr);
}

TEST_F(SmallBehavioursTest, PlatformCheckRemovesObjectsMarkedMobile) {
  // On this desktop engine a destroyOn of 1 keeps the object and the default removes it. The
  // object form holds one value per platform, and its desktop 0 removes like the default.
  load(R"([{"name": "PhoneOnly", "components": [{"type": "KXPlatformCheck", "fields": {"destroyOn": 1}}]},
           {"name": "DesktopOnly", "components": [{"type": "KXPlatformCheck"}]},
           {"name": "ByPlatform", "components": [{"type": "KXPlatformCheck",
                                                  "fields": {"destroyOn": {"desktop": 0, "touch": 1}}}]}])");
  steps(1);
  EXPECT_NE(engine->find("PhoneOnly"), nullptr);
  EXPECT_EQ(engine->find("DesktopOnly"), nullptr);
  EXPECT_EQ(engine->find("ByPlatform"), nullptr) << "a desktop engine reads the desktop value";
}

TEST_F(SmallBehavioursTest, CostylSwitchesTheFlightBehaviourOnAfterOneSecond) {
  load("[" + kGround + "," + heliAt("Heli", {0, 0, 0}, "VantroVehicles/KXHelicopterReal") + "]");
  runUntil(0.98);
  EXPECT_FALSE(heli().enabled());
  EXPECT_FLOAT_EQ(heli().rotor_Velocity, 0);
  runUntil(1.02);
  EXPECT_TRUE(heli().enabled());
  EXPECT_EQ(obj("Heli").tag(), "Player") << "owned here: not a remote copy";
  EXPECT_FALSE(body().isKinematic);
  steps(2);
  EXPECT_GT(heli().rotor_Velocity, 0);
  // The networked helicopter looks its references up 1 s after its own start.
  EXPECT_EQ(heli().altitudeSensor.get(), nullptr);
  // Switched on at about 1 s, the behaviour waits one more second, so the sensor is found near 2
  // s.
  runUntil(2.05);
  EXPECT_EQ(heli().altitudeSensor.get(), obj("Heli").findChild("altitudeSensor"));
}

TEST_F(SmallBehavioursTest, ScreenshotsAreNumberedFrom0AfterEachStart) {
  load(R"([{"name": "Shots", "components": [{"type": "KXGetScreenShoot"}]}])");
  auto& shots = get<KXGetScreenShoot>("Shots");
  std::vector<std::string> files;
  // The recorder replaces the real capture, so this case writes no image files. It holds a
  // reference to files, which must outlive every tap.
  shots.capture = [&](const std::string& f) { files.push_back(f); };
  // A leftover count, to prove that starting resets it: 7 must become 0.
  shots.progr = 7;
  steps(1);
  EXPECT_FALSE(shots.enabled()) << "switches itself off when it starts";
  EXPECT_EQ(shots.progr, 0);
  // One tap takes two frames, because the capture happens on the release and the press needs a
  // frame of its own first.
  auto tapJ = [&] {
    input().queueKey("J", true);
    steps(1);
    input().queueKey("J", false);
    steps(1);
  };
  tapJ();
  EXPECT_TRUE(files.empty()) << "off: no capture";
  shots.setEnabled(true);
  for (int i = 0; i < 3; ++i) tapJ();
  input().queueKey("J", true);
  steps(3);  // a key held down captures nothing until it is released
  EXPECT_EQ(files, (std::vector<std::string>{"Screenshot_Test_0.png", "Screenshot_Test_1.png",
                                             "Screenshot_Test_2.png"}));
  EXPECT_EQ(shots.progr, 3);

  // In a newly loaded scene the count starts again.
  engine->loadScene("Test");
  // The new component must have started before it is switched on below, since starting switches it
  // off.
  steps(2);
  // The reloaded scene has its own component, so it is looked up afresh and given the recorder
  // again.
  auto& again = get<KXGetScreenShoot>("Shots");
  EXPECT_EQ(again.progr, 0);
  files.clear();
  again.capture = [&](const std::string& f) { files.push_back(f); };
  again.setEnabled(true);
  tapJ();
  EXPECT_EQ(files, std::vector<std::string>{"Screenshot_Test_0.png"});
}

TEST_F(SmallBehavioursTest, ScreenshotsGoThroughTheRenderersCapture) {
  load(R"([{"name": "Shots", "components": [{"type": "KXGetScreenShoot"}]}])");
  render::installRender(*engine, /*headless=*/true);
  // The capture writes where the process runs; keep it inside the case's folder.
  const auto cwd = std::filesystem::current_path();
  // The screenshot's name is relative, so it lands in the process's current folder.
  std::filesystem::current_path(dir);
  // This frame runs the start that switches the component off; enabling it earlier would be
  // undone.
  steps(1);
  get<KXGetScreenShoot>("Shots").setEnabled(true);
  input().queueKey("J", true);
  steps(1);
  input().queueKey("J", false);
  steps(1);
  // The file is written by the end of the release frame, so the folder can go back now. It is
  // process-wide, and later cases would otherwise run in this one's folder.
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(engine->log().contains("Saved screenshot Screenshot_Test_0.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Screenshot_Test_0.png"));
  expectNoErrors();
}

}  // namespace
}  // namespace quelmo::testing
