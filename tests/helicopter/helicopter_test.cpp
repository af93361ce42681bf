// KXHelicopterScript on real scenes: the shipped templates, real physics, real input.

#include <cmath>

#include "helicopter/KXHeliDamageControl.h"
#include "helicopter/KXRotate.h"
#include "platform/audio/audio_source.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/text.h"
#include "tests/helicopter/heli_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXHelicopterScript;
using TarnHeliproject::KXRotate;

class HelicopterTest : public HeliFixture {};

// The templates' mass of 1000 under a gravity of -9.81 hovers at a rotor speed of 0.4905.
TEST_F(HelicopterTest, TheTemplateHoversAtRotorSpeed04905AndTheIdleRotorApproachesIt) {
  load("[" + kGround + "," + kFollowCamera + "," + heliAt("Heli", {0, 0, 0}) + "]");
  steps(1);
  const float hover = 0.4905f;
  EXPECT_NEAR(heli().currentHoverSpeed(), hover, 1e-5f);
  EXPECT_FLOAT_EQ(heli().max_Rotor_Force, 20000) << "the shared maximum replaces the declared value";
  // The first frame's step came from 0.
  const float dt = 1.0f / 60;
  EXPECT_NEAR(heli().rotor_Velocity, hover * 15 * dt * dt, 1e-6f);
  float gapBefore = hover - heli().rotor_Velocity;
  steps(1);
  EXPECT_NEAR((hover - heli().rotor_Velocity) / gapBefore, 1 - 15 * dt * dt, 1e-4f);
  // A minute later the rotor has nearly settled and the helicopter still sits on the ground.
  runUntil(60);
  EXPECT_NEAR(heli().rotor_Velocity, hover, 0.001f);
  EXPECT_LT(heli().altitude, 0.3f);
  EXPECT_FLOAT_EQ(heli().aerodynamicForce, heli().rotor_Velocity);
  expectNoErrors();
}

TEST_F(HelicopterTest, RotorSpeedStaysIn0To1AndTheEngineOffRunsItDownBy0001PerFrame) {
  load("[" + kGround + "," + heliAt("Heli", {0, 0, 0}) + "]");
  steps(1);
  auto& h = heli();
  h.rotor_Velocity = 0.9995f;
  input().queueKey("W", true);
  runUntil(2);  // the collective is +0.25 per frame at most: the top stops it
  EXPECT_FLOAT_EQ(h.rotor_Velocity, 1);
  input().queueKey("W", false);
  steps(30);

  h.gotStopEngine();
  h.rotor_Velocity = 0.0105f;
  steps(1);
  EXPECT_NEAR(h.rotor_Velocity, 0.0095f, 1e-6f);
  EXPECT_FLOAT_EQ(h.v_2, -1);
  steps(9);
  EXPECT_NEAR(h.rotor_Velocity, 0.0005f, 1e-6f);
  steps(1);
  EXPECT_FLOAT_EQ(h.rotor_Velocity, 0) << "clamped at the bottom";
  // Yaw still follows its axis with the engine off.
  input().queueKey("D", true);
  steps(10);
  EXPECT_GT(h.h, 0.4f);
  EXPECT_FLOAT_EQ(h.rotor_Velocity, 0);
  // Switched on again (key L), it spools back towards hover.
  input().queueKey("L", true);
  steps(2);
  EXPECT_FALSE(h.stopEngine);
  EXPECT_GT(h.rotor_Velocity, 0);
}

TEST_F(HelicopterTest, FullCollectiveRaisesTheRotorByAQuarterThousandthPerFrame) {
  load("[" + kGround + "," + heliAt("Heli", {0, 0, 0}) + "]");
  steps(1);
  auto& h = heli();
  input().queueKey("W", true);
  runUntil(1);  // the axis reaches 1 after a third of a second
  const float before = h.rotor_Velocity;
  steps(10);
  EXPECT_FLOAT_EQ(h.v_2, 0.25f);
  EXPECT_NEAR(h.rotor_Velocity - before, 10 * 0.00025f, 1e-6f);
  input().queueKey("W", false);
  input().queueKey("S", true);
  runUntil(2);
  EXPECT_FLOAT_EQ(h.v_2, -0.25f);
}

TEST_F(HelicopterTest, AnUpsideDownHelicopterLyingStillIsSetUprightAfter3Seconds) {
  struct Case {
    float speed;  // along x, kept by a weightless body
    bool recovered;
  };
  for (Case c : {Case{0, true}, Case{0.9f, true}, Case{2.5f, false}}) {
    SCOPED_TRACE(c.speed);
    load(
        R"([{"name": "Heli", "template": "Heli/KXHelicopterSP", "position": [0, 30, 0], "rotation": [0, 30, 180]}])");
    floatInAir();
    heli().atStartEngineIsStoped = true;  // no rotor, no forces
    body().drag = 0;
    body().applySettings();
    body().setVelocity({c.speed, 0, 0});
    runUntil(2.95);
    EXPECT_LT(obj("Heli").transform().up().y, 0) << "not before 3 s";
    const float y = obj("Heli").transform().position().y;
    runUntil(3.1);
    if (c.recovered) {
      EXPECT_GT(obj("Heli").transform().up().y, 0.99f);
      EXPECT_NEAR(obj("Heli").transform().position().y, y + 1, 0.01f) << "lifted once, then fine";
      EXPECT_NEAR(obj("Heli").transform().eulerAngles().y, 30, 0.1f) << "heading kept";
    } else {
      EXPECT_LT(obj("Heli").transform().up().y, 0) << "moving: never set upright";
    }
  }
}

TEST_F(HelicopterTest, CeilingsDropTo20BelowIn3DAndHoldIn2D) {
  load("[" + heliAt("Heli", {0, 205, 0}) + "," + heliAt("Flat", {30, 55, 0}) + "]");
  floatInAir("Heli");
  floatInAir("Flat");
  get<KXHelicopterScript>("Flat").is2DGame = true;
  steps(1);
  EXPECT_NEAR(obj("Heli").transform().position().y, 180, 1e-3f);
  EXPECT_FLOAT_EQ(obj("Heli").transform().position().x, 0);
  EXPECT_NEAR(obj("Flat").transform().position().y, 50, 1e-3f);
  EXPECT_FLOAT_EQ(obj("Flat").transform().position().x, 30);
}

TEST_F(HelicopterTest, FuelAlertShowsTextAndAlarmAndAnEmptyTankStopsTheEngine) {
  load("[" + kGround + "," + heliAt("Heli", {0, 20, 0}) +
       R"(, {"name": "FuelText", "components": [{"type": "Text"}]}])");
  floatInAir();
  auto& h = heli();
  auto& text = get<ui::Text>("FuelText");
  h.textMessageFuelAlert = &text;
  steps(1);  // the references are found at the start
  auto& light = get<MeshRenderer>("Heli/lightRedGreen");
  ASSERT_EQ(h._lightRedGreen.get(), &light);
  EXPECT_EQ(light.material(0), h._greenRedMAT[0]) << "green at once";
  audio::AudioSource& alarm = *h.alarmAS;
  EXPECT_EQ(&alarm.object(), &obj("Heli/_alarm"));

  h.fuel = 10;
  steps(1);
  EXPECT_TRUE(text.text.empty()) << "no alert at 10";
  EXPECT_FALSE(alarm.isPlaying());

  h.fuel = 9.5f;
  h.rotor_Velocity = 0;
  h.gotStopEngine();  // keep the tank as it is: no consumption without rotor speed
  steps(1);
  EXPECT_EQ(text.text, "!!! !!! !!! FUEL Alert : 9.5");
  EXPECT_TRUE(text.enabled());
  EXPECT_TRUE(alarm.isPlaying());

  h.gotStopEngine();
  h.MUI_keepQuote();
  ASSERT_TRUE(body().freezePositionY);
  h.fuel = -0.5f;
  h.rotor_Velocity = 0.9f;  // keeps the hold from letting go on its own
  steps(1);
  EXPECT_TRUE(h.stopEngine);
  EXPECT_FALSE(h.keepLastY);
  EXPECT_FALSE(body().freezePositionY) << "all locks removed";
  EXPECT_EQ(light.material(0), h._greenRedMAT[1]) << "red";
  // A switch-on lasts at most until the end of the frame while the tank is below empty.
  h.gotStopEngine();
  steps(1);
  EXPECT_TRUE(h.stopEngine);

  // The light and the locks are set when the tank runs dry, not again in every frame: a colour given to
  // the light since stays. The hold's toggle changes them, so the next frame undoes it.
  const MeshMaterial blink(Color{1, 1, 0, 1});
  light.setMaterial(0, blink);
  steps(3);
  EXPECT_EQ(light.material(0), blink);
  h.MUI_keepQuote();
  ASSERT_TRUE(body().freezePositionY);
  steps(1);
  EXPECT_FALSE(h.keepLastY);
  EXPECT_FALSE(body().freezePositionY);
  EXPECT_EQ(light.material(0), h._greenRedMAT[1]);
}

// After hours of flight the rotor models still turn by the frame's step: the angles stay in 0..360
// instead of growing until a float cannot hold the step (at 1e8 degrees floats lie 8 apart).
TEST_F(HelicopterTest, RotorModelsKeepTurningByTheFramesStepAfterLongFlights) {
  load("[" + kGround + "," + heliAt("Heli", {0, 20, 0}) + "]");
  floatInAir();
  auto& h = heli();
  steps(1);
  h.rotor_Rotation = 1e8f;
  h.tail_Rotor_Rotation = 3e7f;
  h.rotor_Velocity = 0.5f;
  SceneObject& rotor = *h.main_Rotor_GameObject;
  SceneObject& tail = *h.tail_Rotor_GameObject;
  steps(2);  // the first step from so far out rounds to the floats near it
  for (int i = 0; i < 5; ++i) {
    h.rotor_Velocity = 0.5f;
    const Quat rotorBefore = rotor.transform().localRotation();
    const Quat tailBefore = tail.transform().localRotation();
    steps(1);
    EXPECT_GE(h.rotor_Rotation, 0.0f);
    EXPECT_LT(h.rotor_Rotation, 360.0f);
    EXPECT_LT(h.tail_Rotor_Rotation, 360.0f);
    // 7200 * 0.5 / 60 = 60 degrees a frame for the main rotor, 2200 * 0.5 / 60 for the tail.
    EXPECT_NEAR(angleBetween(rotorBefore, rotor.transform().localRotation()), 60.0f, 0.5f) << i;
    EXPECT_NEAR(angleBetween(tailBefore, tail.transform().localRotation()), 2200.0f * 0.5f / 60.0f, 0.5f)
        << i;
  }
}

TEST_F(HelicopterTest, AltitudeHoldLetsGoBelow052ButKeepsTheLockUntilToggledTwice) {
  load("[" + heliAt("Heli", {0, 20, 0}) + "]");
  floatInAir();
  steps(1);
  auto& light = get<MeshRenderer>("Heli/lightRedGreen");
  auto& h = heli();
  const MeshMaterial green = h._greenRedMAT[0], red = h._greenRedMAT[1];
  ASSERT_NE(green, red);
  h.v = -0.5f;
  h.MUI_keepQuote();
  EXPECT_TRUE(h.keepLastY);
  EXPECT_TRUE(body().freezePositionY);
  EXPECT_FALSE(body().freezePositionZ);
  EXPECT_FLOAT_EQ(h.v, 0) << "a dive is cut when the hold goes on";
  EXPECT_EQ(light.material(0), red);

  h.stopEngine = true;
  h.rotor_Velocity = 0.5235f;
  steps(2);  // 0.5225, 0.5215: still on
  EXPECT_TRUE(h.keepLastY);
  steps(2);  // 0.5205, 0.5195: released
  EXPECT_FALSE(h.keepLastY);
  EXPECT_TRUE(body().freezePositionY) << "only the flag changes";
  EXPECT_EQ(light.material(0), red);

  h.MUI_keepQuote();  // on again: applies the hold
  EXPECT_TRUE(h.keepLastY);
  EXPECT_TRUE(body().freezePositionY);
  h.MUI_keepQuote();  // off: releases
  EXPECT_FALSE(body().freezePositionY);
  EXPECT_EQ(light.material(0), green);

  // The 2D hold also locks depth and yaw, and its release keeps those two.
  h.is2DGame = true;
  h.MUI_keepQuote();
  EXPECT_TRUE(body().freezePositionY && body().freezePositionZ && body().freezeRotationY);
  h.MUI_keepQuote();
  EXPECT_FALSE(body().freezePositionY);
  EXPECT_TRUE(body().freezePositionZ && body().freezeRotationY);
}

TEST_F(HelicopterTest, TouchPitchAndYawAreFrozenAtOrBelow5Units) {
  struct Case {
    float height;  // of the helicopter's base over the ground
    bool follows;
  };
  for (Case c : {Case{3, false}, Case{20, true}}) {
    SCOPED_TRACE(c.height);
    load("[" + kGround + "," + heliAt("Heli", {0, c.height, 0}) + "]");
    floatInAir();
    auto& h = heli();
    h.useKeyBoardCommands = false;
    h.atStartEngineIsStoped = true;
    steps(3);
    input().setVirtualAxis("Vertical", 0.6f);
    input().setVirtualAxis("Horizontal", -0.4f);
    h.gotHorizontalDOWN_DX();
    h.gotVerticalDOWN();
    steps(4);
    EXPECT_NEAR(h.altitude, c.height + 0.05f, 0.01f);
    EXPECT_FLOAT_EQ(h.v, c.follows ? 0.6f : 0.0f);
    EXPECT_FLOAT_EQ(h.h, c.follows ? -0.4f : 0.0f);
    EXPECT_FLOAT_EQ(h.h_2, 1) << "roll responds near the ground";
    EXPECT_FLOAT_EQ(h.v_2, -1) << "the engine is off";
    h.gotStopEngine();
    steps(1);
    EXPECT_FLOAT_EQ(h.v_2, 0.25f) << "collective from the buttons over the power factor";

    // Keys of all four axes held: touch mode reads the joystick and the buttons only.
    for (const char* key : {"Up", "D", "S", "Left"}) input().queueKey(key, true);
    steps(30);
    EXPECT_FLOAT_EQ(h.v, c.follows ? 0.6f : 0.0f) << "arrow keys do not pitch";
    EXPECT_FLOAT_EQ(h.h, c.follows ? -0.4f : 0.0f) << "D does not yaw";
    EXPECT_FLOAT_EQ(h.v_2, 0.25f) << "S does not lower the collective";
    EXPECT_FLOAT_EQ(h.h_2, 1) << "the left arrow does not roll";
    for (const char* key : {"Up", "D", "S", "Left"}) input().queueKey(key, false);
    input().setVirtualAxis("Vertical", 0);
    input().setVirtualAxis("Horizontal", 0);
  }
}

TEST_F(HelicopterTest, TouchButtonPairsKeepTheLastPressAndAnyReleaseClears) {
  load("[" + heliAt("Heli", {0, 20, 0}) + "]");
  auto& h = heli();
  struct Case {
    std::vector<std::string> ops;
    float v2, h2;
  };
  for (const Case& c : std::vector<Case>{
           {{"gotVerticalDOWN"}, 1, 0},
           {{"gotVerticalDOWN", "gotVerticalDOWN_Back"}, -1, 0},
           {{"gotVerticalDOWN_Back", "gotVerticalDOWN"}, 1, 0},
           {{"gotVerticalDOWN", "gotVerticalDOWN_Back", "gotVerticalUP"}, 0, 0},
           {{"gotVerticalDOWN", "gotVerticalDOWN_Back", "gotVerticalUP_Back"}, 0, 0},
           {{"gotDownEngineDOWN"}, -1, 0},
           {{"gotVerticalDOWN", "gotDownEngineDOWN", "gotDownEngineUP"}, 0, 0},
           {{"gotHorizontalDOWN_DX"}, 0, 1},
           {{"gotHorizontalDOWN_DX", "gotHorizontalDOWN_SX"}, 0, -1},
           {{"gotHorizontalDOWN_SX", "gotHorizontalDOWN_DX", "gotHorizontalUP_SX"}, 0, 0},
           {{"gotHorizontalDOWN_DX", "gotHorizontalUP_DX"}, 0, 0},
       }) {
    h.mobile_v2 = h.mobile_h2 = 0;
    std::string trace;
    // As the touch bridge sends them: a named message with the button as its (ignored) value.
    for (const auto& op : c.ops) {
      trace += op + " ";
      EXPECT_TRUE(obj("Heli").sendMessage(op, Value(&obj("Heli")), Receiver::Required));
    }
    SCOPED_TRACE(trace);
    EXPECT_FLOAT_EQ(h.mobile_v2, c.v2);
    EXPECT_FLOAT_EQ(h.mobile_h2, c.h2);
  }
  const bool engine = h.stopEngine;
  obj("Heli").sendMessage("gotStopEngine");
  EXPECT_NE(h.stopEngine, engine);
}

TEST_F(HelicopterTest, HotKeysAreIgnoredWhileTheChatHasFocusButTheAxesStillFly) {
  load("[" + kGround + "," + heliAt("Heli", {0, 0, 0}) + R"(, {"name": "Camera_below"}])");
  steps(1);
  auto& h = heli();
  SceneObject& below = *obj("Heli").findChild("Camera_below");
  ASSERT_EQ(h.cameraUnderView.get(), &below) << "its own camera, not the scene's";
  EXPECT_FALSE(below.activeSelf()) << "hidden while showCameraUnderView is off";
  ui::Gui::setChatOpen(true);
  for (const char* key : {"H", "Z", "L", "W"}) input().queueKey(key, true);
  steps(30);
  EXPECT_FALSE(h.stopEngine);
  EXPECT_FALSE(h.keepLastY);
  EXPECT_FALSE(h.showCameraUnderView);
  EXPECT_GT(h.v_2, 0.1f) << "the collective axis is read anyway";

  ui::Gui::setChatOpen(false);
  for (const char* key : {"H", "Z", "L"}) input().queueKey(key, false);
  steps(1);
  h.rotor_Velocity = 0.9f;  // the hold lets go at once below 0.52
  for (const char* key : {"H", "Z", "L"}) input().queueKey(key, true);
  steps(1);
  EXPECT_TRUE(h.stopEngine);
  EXPECT_TRUE(h.keepLastY);
  EXPECT_TRUE(h.showCameraUnderView);
  EXPECT_TRUE(below.activeSelf());
  steps(5);  // held keys act once
  EXPECT_TRUE(h.stopEngine);
  for (const char* key : {"H", "Z", "L"}) input().queueKey(key, false);
  steps(1);
  input().queueKey("H", true);
  steps(1);
  EXPECT_FALSE(h.showCameraUnderView);
  EXPECT_FALSE(h.cameraUnderView->activeSelf());
}

TEST_F(HelicopterTest, EachHelicopterFindsItsOwnSensorAlarmAndLightAndTheSceneOnlyWhenItHasNone) {
  load("[" + kGround + "," + kFollowCamera + "," + heliAt("A", {0, 10, 0}) + "," + heliAt("B", {40, 25, 0}) +
       R"(, {"name": "Bare", "position": [80, 12, 0], "components": [
             {"type": "Rigidbody", "fields": {"mass": 2000, "useGravity": false}},
             {"type": "KXHelicopterScript", "fields": {"isMultiplayer": false, "useKeyBoardCommands": true,
                                                       "_greenRedMAT": ["#00ff00", "#ff0000"],
                                                       "main_Rotor_Active": false, "tail_Rotor_Active": false}}]},
           {"name": "altitudeSensor", "position": [80, 7, 0]}])");
  floatInAir("A");
  floatInAir("B");
  steps(2);
  auto& a = get<KXHelicopterScript>("A");
  auto& b = get<KXHelicopterScript>("B");
  auto& bare = get<KXHelicopterScript>("Bare");
  EXPECT_EQ(a.altitudeSensor.get(), obj("A").findChild("altitudeSensor"));
  EXPECT_EQ(b.altitudeSensor.get(), obj("B").findChild("altitudeSensor"));
  EXPECT_EQ(b.alarmAS->object().parent(), &obj("B"));
  EXPECT_EQ(b.cameraUnderView->parent(), &obj("B"));
  EXPECT_EQ(b._lightRedGreen->object().parent(), &obj("B"));
  EXPECT_NEAR(a.altitude, 10.05f, 0.01f);
  EXPECT_NEAR(b.altitude, 25.05f, 0.01f);
  // Without one of its own it takes the first in the scene (A's, in hierarchy order).
  EXPECT_EQ(bare.altitudeSensor.get(), obj("A").findChild("altitudeSensor"));
  expectNoErrors();
}

TEST_F(HelicopterTest, TheLandingTriggerFeedsTheFlyingFlagWithoutMissingReceivers) {
  load("[" + kGround + "," + kFollowCamera + "," + heliAt("Heli", {0, 0, 0}) + "]");
  steps(5);
  auto& h = heli();
  EXPECT_FALSE(h.flying) << "standing on the ground";
  obj("Heli").transform().setPosition({0, 15, 0});
  floatInAir();
  steps(3);
  EXPECT_TRUE(h.flying);
  expectNoErrors();
  EXPECT_EQ(engine->log().countContaining("isFlying"), 0u);
}

TEST_F(HelicopterTest, IdleOnTheGroundItClimbsOnceWIsHeld) {
  load("[" + kGround + "," + kFollowCamera + "," + heliAt("Heli", {0, 0, 0}) + "]");
  runUntil(15);
  auto& h = heli();
  EXPECT_LT(h.altitude, 0.3f) << "the idle rotor settles below the hover speed's lift";
  EXPECT_GT(h.rotor_Velocity, 0.45f) << "near the hover speed, 0.49";
  input().queueKey("W", true);
  runUntil(20);
  const float at20 = h.altitude;
  EXPECT_GT(at20, 0.3f) << "off the ground within 5 s of W";
  runUntil(30);
  const float at30 = h.altitude;
  EXPECT_GT(at30, at20 + 5);
  EXPECT_NEAR(h.rotor_Velocity, 0.47f + 15 * 0.015f, 0.03f) << "W adds a quarter thousandth a frame";
  // Straight up: no pitch or roll from W.
  EXPECT_LT(angleBetween(kVecUp, obj("Heli").transform().up()), 1.0f);
  expectNoErrors();
}

TEST_F(HelicopterTest, ARemoteCopyIsKinematicTaggedRemoteAndFollowsTheStream) {
  load("[" + kGround + "," + heliAt("Heli", {0, 0, 0}, "VantroVehicles/KXHelicopterReal") + "]");
  auto& h = heli();
  EXPECT_TRUE(h.isMine()) << "instantiated locally, not through the room: the local peer owns it";
  EXPECT_TRUE(h.controlledByInput) << "set by the owner";
  EXPECT_FALSE(h.enabled()) << "Costyl switches it on";
  h.becomeRemoteCopy();
  EXPECT_FALSE(h.controlledByInput) << "a copy never counts as the local player's own";
  EXPECT_EQ(obj("Heli").tag(), "remote");
  EXPECT_TRUE(body().isKinematic);
  EXPECT_FALSE(body().useGravity);
  EXPECT_FALSE(get<TarnHeliproject::KXHeliDamageControl>("Heli").enabled());
  EXPECT_TRUE(obj("Heli/RotorTemplate").getComponent<KXRotate>()->enabled());
  EXPECT_TRUE(obj("Heli/tail_Rotor").getComponent<KXRotate>()->enabled());

  runUntil(1.05);
  ASSERT_TRUE(h.enabled());
  h.readStreamState({10, 0, 0}, kQuatIdentity);
  const double t0 = engine->time();
  runUntil(t0 + 0.2);
  EXPECT_NEAR(obj("Heli").transform().position().x / 10, 0.63f, 0.04f);
  EXPECT_FLOAT_EQ(h.rotor_Velocity, 0) << "nothing of the flight model runs on a copy";
  Vec3 p;
  Quat q;
  h.writeStreamState(p, q);
  EXPECT_EQ(p, obj("Heli").transform().position());
}

}  // namespace
}  // namespace quelmo::testing
