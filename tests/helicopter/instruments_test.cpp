// The cockpit instruments: each dial's needles against the helicopter's published values, the search for
// the local helicopter, the painted dial parts, and the shipped panel with a real helicopter.

#include <cmath>

#include "helicopter/KXDialArt.h"
#include "helicopter/KXRotatePlane.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/helicopter/heli_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXDialArt;
using TarnHeliproject::KXHelicopterScript;
using TarnHeliproject::KXRotatePlane;
using TarnHeliproject::strumentType;

// A stand-in helicopter: its flight behaviour is switched off, so the values a test writes are the
// values the dials read.
const std::string kStandIn =
    R"({"name": "Heli", "tag": "Player", "components": [
        {"type": "KXHelicopterScript", "enabled": false, "fields": {"isMultiplayer": false}}]})";

// A canvas with one dial of the given type (a name, or a number) and two needles pointing up from its
// centre.
std::string dialScene(const std::string& type, const std::string& extraFields = "") {
  const bool number = type.find_first_not_of("0123456789") == std::string::npos;
  const std::string typeJson = number ? type : "\"" + type + "\"";
  return R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Dial", "position": [300, 200, 0], "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "size": [136, 136]}},
         {"type": "KXRotatePlane", "fields": {"_strumentType": )" +
         typeJson +
         R"(, "needleSeconds": {"ref": "Canvas/Dial/Long"}, "needleMinutes": {"ref": "Canvas/Dial/Short"})" +
         extraFields + R"(}}],
       "children": [
         {"name": "Long", "components": [
            {"type": "RectTransform", "fields": {"pivot": [0.5, 0.2], "size": [8, 60]}}]},
         {"name": "Short", "components": [
            {"type": "RectTransform", "fields": {"pivot": [0.5, 0.2], "size": [12, 40]}}]}]}]})";
}

// Where a needle points on the screen, in degrees clockwise from the top (0..360).
float pointing(const SceneObject& needle) {
  const Vec3 up = needle.transform().up();
  return wrapAngle360(glm::degrees(std::atan2(up.x, up.y)));
}

// The same angle, compared the short way round.
void expectPointing(const SceneObject& needle, float degrees, const char* what) {
  EXPECT_NEAR(deltaAngle(pointing(needle), wrapAngle360(degrees)), 0.0f, 0.05f) << what;
}

class InstrumentsTest : public HeliFixture {
 protected:
  KXRotatePlane& dial() const { return get<KXRotatePlane>("Canvas/Dial"); }
  SceneObject& longNeedle() const { return obj("Canvas/Dial/Long"); }
  SceneObject& shortNeedle() const { return obj("Canvas/Dial/Short"); }
};

TEST_F(InstrumentsTest, NeedlesTurnClockwiseToTheTargetOfEachTypeAndTheSecondNeedleTenTimesSlower) {
  struct Case {
    const char* type;
    float KXHelicopterScript::*value;
    float reading;
    float mainDegrees, secondDegrees;  // the second only for altimeter and speed
  };
  const Case cases[] = {
      {"altimeter", &KXHelicopterScript::altitude, 25, 90, 9},
      {"altimeter", &KXHelicopterScript::altitude, 100, 360, 36},     // a full turn of the main needle
      {"altimeter", &KXHelicopterScript::altitude, 1000, 3600, 360},  // and of the second
      {"speed", &KXHelicopterScript::speed, 130, 468, 46.8f},
      {"compass", &KXHelicopterScript::airplaneangley, 90, 90, 0},
      {"force", &KXHelicopterScript::aerodynamicForce, 0.5f, 166.5f, 0},
      {"fuel", &KXHelicopterScript::fuel, 50, 180, 0},
      {"fuel", &KXHelicopterScript::fuel, 100, 360, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.reading));
    load("[" + kStandIn + "," + dialScene(c.type) + "]");
    heli().fuel = 0;  // the fuel dial's reading when it is not the one under test
    steps(1);
    ASSERT_EQ(dial()._KXFlyControl.get(), &heli()) << "bound at the start";
    expectPointing(longNeedle(), 0, "at rest at its zero mark");
    heli().*c.value = c.reading;
    steps(1);
    EXPECT_NEAR(dial().AngleSeconds, c.mainDegrees, 1e-3f);
    expectPointing(longNeedle(), c.mainDegrees, "main needle");
    const bool twoNeedles = std::string(c.type) == "altimeter" || std::string(c.type) == "speed";
    expectPointing(shortNeedle(), twoNeedles ? c.secondDegrees : 0, "second needle");
    // The tip of a needle turned a quarter clockwise lies right of the centre on the screen.
    if (c.mainDegrees == 90) {
      const auto corners = longNeedle().getComponent<ui::RectTransform>()->worldCorners();
      EXPECT_GT(corners[1].x, 300 + 40) << "the needle's top edge is now on the right";
    }
    heli().*c.value = 0;
    steps(1);
    expectPointing(longNeedle(), 0, "back at zero: the needle's turn is the target, not a sum");
    expectPointing(shortNeedle(), 0, "second needle back at zero");
  }
}

TEST_F(InstrumentsTest, CompassFrom359To1TurnsBackBy358AndPointsWhereATurnOf2Would) {
  load("[" + kStandIn + "," + dialScene("compass") + "]");
  heli().airplaneangley = 359;
  steps(1);
  expectPointing(longNeedle(), 359, "one degree left of north");
  heli().airplaneangley = 1;
  steps(1);
  EXPECT_FLOAT_EQ(dial().realAngleSeconds, -358);
  EXPECT_FLOAT_EQ(dial().savedAngleSeconds, 1);
  expectPointing(longNeedle(), 1, "one degree right of north, as a turn of +2 would leave it");
}

TEST_F(InstrumentsTest, ForceGaugeShowsTheAngleWithOneDecimalInTheTextFoundByName) {
  load("[" + kStandIn + "," + dialScene("force") +
       R"(, {"name": "textRotationValue", "components": [{"type": "RectTransform"}, {"type": "Text"}]}])");
  steps(1);
  auto& text = get<ui::Text>("textRotationValue");
  EXPECT_EQ(dial().rotationValue.get(), &text);
  struct Case {
    float force;
    const char* shown;
  };
  for (Case c : {Case{1.0f, "333.0"}, Case{0.981f, "326.7"}, Case{0.0f, "0.0"}, Case{0.52f, "173.2"}}) {
    heli().aerodynamicForce = c.force;
    steps(1);
    EXPECT_EQ(text.text, c.shown) << c.force;
    expectPointing(longNeedle(), c.force * KXRotatePlane::kForceDegrees, c.shown);
  }
}

TEST_F(InstrumentsTest, ForceGaugeWithItsOwnTextLeavesTheNamedOneAlone) {
  load("[" + kStandIn + "," + dialScene("force", R"(, "rotationValue": {"ref": "Own"})") +
       R"(, {"name": "Own", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"name": "textRotationValue", "components": [{"type": "RectTransform"}, {"type": "Text"}]}])");
  heli().aerodynamicForce = 1;
  steps(2);
  EXPECT_EQ(get<ui::Text>("Own").text, "333.0");
  EXPECT_EQ(get<ui::Text>("textRotationValue").text, "");
}

TEST_F(InstrumentsTest, FuelGaugeSetsANegativeTankBackTo0AndRestsAtItsStart) {
  load("[" + kStandIn + "," + dialScene("fuel") + "]");
  heli().fuel = 40;
  steps(1);
  expectPointing(longNeedle(), 144, "40 of 100");
  heli().fuel = -3;
  steps(1);
  EXPECT_EQ(heli().fuel, 0);
  expectPointing(longNeedle(), 0, "empty");
  heli().fuel = -0.5f;
  steps(1);
  EXPECT_EQ(heli().fuel, 0) << "in every frame";
}

TEST_F(InstrumentsTest, OnlyTheFuelGaugeWritesTheTank) {
  for (const char* type : {"altimeter", "speed", "force", "compass", "horizon", "panelSolo"}) {
    load("[" + kStandIn + "," + dialScene(type) + "]");
    heli().fuel = -3;
    steps(2);
    EXPECT_EQ(heli().fuel, -3) << type;
  }
}

TEST_F(InstrumentsTest, HorizonPlateTurnsInItsOwnAxesByTheChangeOfPitchAndBank) {
  load("[" + kStandIn + "," + dialScene("horizon") + "]");
  auto& plate = longNeedle();
  heli().airplaneanglex = 10;
  heli().airplaneanglez = 20;
  steps(1);
  EXPECT_EQ(dial().horizonAngle, Vec3(10, 0, 20));
  const Quat first = eulerToQuat(Vec3(10, 0, 20));
  EXPECT_NEAR(angleBetween(plate.transform().localRotation(), first), 0, 0.01f);
  heli().airplaneanglex = 15;
  heli().airplaneanglez = 350;  // banked 10 degrees the other way
  steps(1);
  EXPECT_EQ(dial().horizonAngle, Vec3(5, 0, 330));
  EXPECT_NEAR(angleBetween(plate.transform().localRotation(), first * eulerToQuat(Vec3(5, 0, 330))), 0, 0.01f)
      << "incremental, frame by frame";
  steps(3);
  EXPECT_EQ(dial().horizonAngle, Vec3(0)) << "no change, no turn";
  expectPointing(shortNeedle(), 0, "the horizon has no second needle");
}

TEST_F(InstrumentsTest, APanelWithoutANeedleNeverMoves) {
  load("[" + kStandIn + "," + dialScene("panelSolo") + "]");
  heli().altitude = heli().speed = heli().airplaneangley = 77;
  steps(3);
  expectPointing(longNeedle(), 0, "main");
  expectPointing(shortNeedle(), 0, "second");
  EXPECT_EQ(dial().AngleSeconds, 0);
}

TEST_F(InstrumentsTest, ADialBeforeTheHelicopterPollsOnceASecondAndThenBindsOnce) {
  writeFile(dir / "resources" / "Test" / "StandIn.json", R"({"object": )" + kStandIn + "}");
  load("[" + dialScene("altimeter") + "]");
  steps(1);
  EXPECT_TRUE(dial().isInvoking("checkForHeliPlayer"));
  runUntil(0.3);
  // Spawned after the dial: found at the poll of 1 s, within a second of its arrival.
  SceneObject& first = engine->instantiate("Test/StandIn");
  auto* script = first.getComponent<KXHelicopterScript>();
  script->altitude = 50;
  runUntil(0.98);
  EXPECT_EQ(dial()._KXFlyControl.get(), nullptr);
  expectPointing(longNeedle(), 0, "not bound yet");
  runUntil(1.02);
  EXPECT_EQ(dial()._KXFlyControl.get(), script);
  EXPECT_FALSE(dial().isInvoking("checkForHeliPlayer")) << "the search stops once it has found one";
  steps(1);
  expectPointing(longNeedle(), 180, "moving");

  // Bound once: after that helicopter is gone, a new one is not taken and the needles stay put.
  engine->destroy(first);
  steps(1);
  engine->instantiate("Test/StandIn");
  runUntil(3.5);
  EXPECT_EQ(dial()._KXFlyControl.get(), nullptr);
  expectPointing(longNeedle(), 180, "still where the first helicopter left it");
}

// A load context for reading one field outside a content file.
class NoFileContext : public LoadContext {
 public:
  explicit NoFileContext(Engine& e) : engine_(e) {}
  Engine& engine() override { return engine_; }
  void deferReference(const std::string&, const std::string&, std::function<bool(SceneObject&)>) override {}

 private:
  Engine& engine_;
};

TEST_F(InstrumentsTest, AContentDialTypeIsReadByNameOrNumberAndABadOneIsNamed) {
  load("[" + kStandIn + "," + dialScene("4") + "]");
  EXPECT_EQ(dial()._strumentType, strumentType::horizon);
  NoFileContext ctx(*engine);
  for (const char* bad : {R"("gauge")", "7", "true"}) {
    strumentType out = strumentType::compass;
    std::string error;
    EXPECT_FALSE(FieldTraits<strumentType>::fromJson(nlohmann::json::parse(bad), out, ctx, error)) << bad;
    EXPECT_NE(error.find("\"altimeter\" (0)"), std::string::npos) << error;
    EXPECT_NE(error.find("\"panelSolo\" (6)"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("not ") + bad), std::string::npos) << error;
    EXPECT_EQ(out, strumentType::compass) << "left as it was";
  }
}

}  // namespace
}  // namespace quelmo::testing
