// The shipped instrument panel with a real helicopter: bound dials, the force number, the empty tank, and
// the panel's drag, hide and zoom.

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "helicopter/KXRotatePlane.h"
#include "missions/missions.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "tests/helicopter/heli_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXRotatePlane;
using TarnHeliproject::strumentType;

class InstrumentPanelTest : public HeliFixture {
 protected:
  InstrumentPanelTest() { missions::registerTypes(*registry); }
  static constexpr const char* kDials = "KXInstrumentPanel/InstrumentPanel/Dials";
  SceneObject& dial(const std::string& name) const { return obj(std::string(kDials) + "/" + name); }
  float pointing(const std::string& needle) const {
    const Vec3 up = dial(needle).transform().up();
    return wrapAngle360(glm::degrees(std::atan2(up.x, up.y)));
  }
};

// The shipped panel before the shipped single-player helicopter, so its dials are created first.
std::string panelAndHelicopter() {
  return R"([{"name": "KXInstrumentPanel", "template": "Heli/KXInstrumentPanel"},)" + kGround + "," +
         kFollowCamera + "," + heliAt("Heli", {0, 0, 0}) + "]";
}

TEST_F(InstrumentPanelTest, TheShippedPanelBindsEveryDialToTheHelicopterAndShowsItsFlight) {
  load(panelAndHelicopter());
  steps(1);
  const auto dials = engine->findObjectsOfType<KXRotatePlane>();
  ASSERT_EQ(dials.size(), 7u);
  std::set<strumentType> types;
  for (KXRotatePlane* d : dials) {
    types.insert(d->_strumentType);
    EXPECT_EQ(d->_KXFlyControl.get(), &heli()) << d->object().path();
  }
  EXPECT_EQ(types.size(), 7u) << "one dial of each type";

  auto& h = heli();
  h.rotor_Velocity = 0.3f;  // spinning up towards the hover speed (0.49)
  obj("Heli").transform().setEulerAngles(Vec3(0, 123, 0));
  runUntil(2);
  ASSERT_GT(h.aerodynamicForce, 0.3f);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.1f", h.aerodynamicForce * 333.0);
  EXPECT_EQ(get<ui::Text>(std::string(kDials) + "/RotorForce/textRotationValue").text, expected);
  EXPECT_NEAR(deltaAngle(pointing("RotorForce/Long"), h.aerodynamicForce * 333), 0, 0.05f);
  EXPECT_NEAR(deltaAngle(pointing("Compass/Long"), h.airplaneangley), 0, 0.05f);
  EXPECT_NEAR(h.airplaneangley, 123, 0.5f);
  EXPECT_NEAR(deltaAngle(pointing("Fuel/Long"), h.fuel * 3.6f), 0, 0.05f);
  EXPECT_NEAR(deltaAngle(pointing("Altimeter/Long"), h.altitude * 3.6f), 0, 0.05f);
  expectNoErrors();
}

// The artificial horizon shows pitch as the horizon's offset: its ball sits in front of the plate
// that turns about its own x, so a nose-down pitch moves the horizon up (more ground), a nose-up one down.
TEST_F(InstrumentPanelTest, TheHorizonMovesUpForANoseDownPitchAndDownForANoseUp) {
  load(panelAndHelicopter());
  floatInAir();
  steps(1);
  auto centre = [&](const char* part) {
    return dial(std::string("Horizon/") + part).getComponent<ui::RectTransform>()->screenCenter();
  };
  const Vec2 level = centre("Plate/Ball");
  EXPECT_NEAR(glm::distance(level, centre("Back")), 0, 0.01f) << "level: the horizon in the middle";
  for (float pitch : {10.0f, -10.0f}) {
    SCOPED_TRACE(pitch);
    obj("Heli").transform().setEulerAngles(Vec3(pitch, 0, 0));
    body().setAngularVelocity(Vec3(0));
    steps(1);
    const float shift = centre("Plate/Ball").y - centre("Back").y;
    // 40 pixels in front of the pivot: about 7 pixels for 10 degrees, less what levelling took.
    EXPECT_NEAR(shift,
                40 * std::sin(glm::radians(heli().airplaneanglex > 180 ? heli().airplaneanglex - 360
                                                                       : heli().airplaneanglex)),
                0.3f);
    EXPECT_GT(std::fabs(shift), 5.0f);
    EXPECT_EQ(shift > 0, pitch > 0) << "nose down (positive pitch) shows more ground";
  }
}

// The fuel gauge turns once for a full tank, so its face says F just before the top and E just after,
// and nothing reads 0 where a full tank points.
TEST_F(InstrumentPanelTest, TheFuelFaceReadsFullAndEmptyEitherSideOfTheTop) {
  load(panelAndHelicopter());
  steps(1);
  std::map<std::string, Vec2> at;
  for (SceneObject* c : dial("Fuel/Face").children())
    if (auto* text = c->getComponent<ui::Text>())
      at[text->text] = c->getComponent<ui::RectTransform>()->screenCenter() -
                       dial("Fuel/Face").getComponent<ui::RectTransform>()->screenCenter();
  ASSERT_TRUE(at.count("F") && at.count("E"));
  EXPECT_LT(at["F"].x, 0);
  EXPECT_GT(at["E"].x, 0);
  EXPECT_GT(at["F"].y, 20);
  EXPECT_GT(at["E"].y, 20);
  EXPECT_EQ(at.count("0"), 0u);
  EXPECT_GT(at["1/2"].y, -1e9f);
  EXPECT_LT(at["1/2"].y, -20) << "half a tank points down";
  EXPECT_NEAR(pointing("Fuel/Long"), 0, 0.05f) << "a full tank points to the top, between F and E";
}

TEST_F(InstrumentPanelTest, AnEmptyTankStillStopsTheEngineThoughTheFuelGaugeSetsItBackTo0) {
  load(panelAndHelicopter());
  auto& h = heli();
  h.fuel = 0.0001f;
  input().queueKey("W", true);
  runUntil(1);
  EXPECT_EQ(h.fuel, 0) << "the gauge cleared the overdraft";
  EXPECT_TRUE(h.stopEngine) << "the helicopter saw it first";
  EXPECT_NEAR(pointing("Fuel/Long"), 0, 0.05f);
}

TEST_F(InstrumentPanelTest, ThePanelHidesShowsZoomsAndFollowsADragOfItsTitleBar) {
  load(panelAndHelicopter());
  ui::GuiSystem& gui = ui::installGui(*engine);
  steps(1);
  SceneObject& panel = obj("KXInstrumentPanel/InstrumentPanel");
  SceneObject& dials = obj(kDials);
  const Vec3 start = panel.transform().position();
  EXPECT_EQ(start, Vec3(240, 720 - 22, 0)) << "top left of the 1280x720 screen";

  std::string error;
  ASSERT_TRUE(gui.click("HideButton", error)) << error;
  steps(2);
  EXPECT_FALSE(dials.activeSelf());
  EXPECT_EQ(get<ui::Image>("KXInstrumentPanel/InstrumentPanel/HideButton").sprite.name, "Viewed");
  ASSERT_TRUE(gui.click("HideButton", error)) << error;
  steps(2);
  EXPECT_TRUE(dials.activeSelf());
  EXPECT_EQ(get<ui::Image>("KXInstrumentPanel/InstrumentPanel/HideButton").sprite.name, "Windowed");

  get<ui::Slider>("KXInstrumentPanel/InstrumentPanel/ZoomSlider").setValue(1.5f);
  EXPECT_EQ(dials.transform().localScale(), Vec3(1.5f, 1.5f, 1));

  // Grabbed on the title: the title's centre jumps under the pointer, the dials come along.
  const Vec3 dialsBefore = dials.transform().position();
  gui.pointerDown(0, Vec2(100, 700));
  gui.pointerMove(0, Vec2(130, 690));
  gui.pointerMove(0, Vec2(600, 400));
  gui.pointerUp(0, Vec2(600, 400));
  steps(1);
  EXPECT_LT(glm::distance(panel.transform().position(), Vec3(600, 400, 0)), 1e-3f);
  EXPECT_LT(glm::distance(dials.transform().position() - dialsBefore, Vec3(600, 400, 0) - start), 1e-3f);
  EXPECT_TRUE(engine->log().contains("Got end drag"));
  expectNoErrors();
}

}  // namespace
}  // namespace quelmo::testing
