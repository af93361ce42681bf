// The free-flight scene's controls in both platform modes: the touch buttons and joystick exist and
// show only in touch mode, the key list only on a desktop; each touch button reaches its handler through
// the bridge; the joystick feeds the virtual axes that touch mode flies by; the shipped camera list
// cycles the follow and the aiming camera.

#include <algorithm>
#include <set>

#include "helicopter/KXCamerasControl.h"
#include "helicopter/KXVirtualJoystick.h"
#include "helicopter/NewSmoothFollow.h"
#include "missions/KXUIButtonMessageForUUI.h"
#include "missions/missions.h"
#include "platform/render/camera_component.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/rect_transform.h"
#include "tests/helicopter/heli_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXCamerasControl;
using TarnHeliproject::KXUIButtonMessageForUUI;
using TarnHeliproject::KXVirtualJoystick;
using TarnHeliproject::NewSmoothFollow;

// Put beside the helicopter's own behaviours: hears every touch handler name that reaches the
// helicopter's object, so handlers of the same effect are told apart.
class HandlerLog : public Behaviour {
 public:
  // The name under which loadFreeFlight finds this type in the registry.
  static constexpr const char* kTypeName = "HandlerLog";
  // The bridge calls a handler by its name as text, so a handler left out here would go unheard
  // even though the method exists.
  static void reflect(TypeBuilder<HandlerLog>& t) {
    t.op<&HandlerLog::gotVerticalDOWN>("gotVerticalDOWN");
    t.op<&HandlerLog::gotVerticalUP>("gotVerticalUP");
    t.op<&HandlerLog::gotVerticalDOWN_Back>("gotVerticalDOWN_Back");
    t.op<&HandlerLog::gotVerticalUP_Back>("gotVerticalUP_Back");
    t.op<&HandlerLog::gotHorizontalDOWN_DX>("gotHorizontalDOWN_DX");
    t.op<&HandlerLog::gotHorizontalUP_DX>("gotHorizontalUP_DX");
    t.op<&HandlerLog::gotHorizontalDOWN_SX>("gotHorizontalDOWN_SX");
    t.op<&HandlerLog::gotHorizontalUP_SX>("gotHorizontalUP_SX");
    t.op<&HandlerLog::gotStopEngine>("gotStopEngine");
    t.op<&HandlerLog::gotDownEngineDOWN>("gotDownEngineDOWN");
    t.op<&HandlerLog::gotDownEngineUP>("gotDownEngineUP");
    t.op<&HandlerLog::MUI_keepQuote>("MUI_keepQuote");
    t.op<&HandlerLog::MUI_changeCamera>("MUI_changeCamera");
  }
  // Names in order of arrival, repeats included, so a message delivered twice shows as two
  // entries.
  std::vector<std::string> heard;
  // Each handler only records its own name. The helicopter's state would not be enough:
  // gotVerticalDOWN_Back and gotDownEngineDOWN both leave mobile_v2 at -1.
  void gotVerticalDOWN() { heard.push_back("gotVerticalDOWN"); }
  void gotVerticalUP() { heard.push_back("gotVerticalUP"); }
  void gotVerticalDOWN_Back() { heard.push_back("gotVerticalDOWN_Back"); }
  void gotVerticalUP_Back() { heard.push_back("gotVerticalUP_Back"); }
  void gotHorizontalDOWN_DX() { heard.push_back("gotHorizontalDOWN_DX"); }
  void gotHorizontalUP_DX() { heard.push_back("gotHorizontalUP_DX"); }
  void gotHorizontalDOWN_SX() { heard.push_back("gotHorizontalDOWN_SX"); }
  void gotHorizontalUP_SX() { heard.push_back("gotHorizontalUP_SX"); }
  void gotStopEngine() { heard.push_back("gotStopEngine"); }
  void gotDownEngineDOWN() { heard.push_back("gotDownEngineDOWN"); }
  void gotDownEngineUP() { heard.push_back("gotDownEngineUP"); }
  void MUI_keepQuote() { heard.push_back("MUI_keepQuote"); }
  // Its effect shows in KXCamerasControl, not in the flight behaviour, so kHelicopterTouchHandlers
  // does not list it.
  void MUI_changeCamera() { heard.push_back("MUI_changeCamera"); }
};

// The touch entry points of the helicopter behaviour, each of which needs a button.
const std::vector<std::string> kHelicopterTouchHandlers = {
    "gotVerticalDOWN",      "gotVerticalUP",      "gotVerticalDOWN_Back", "gotVerticalUP_Back",
    "gotHorizontalDOWN_DX", "gotHorizontalUP_DX", "gotHorizontalDOWN_SX", "gotHorizontalUP_SX",
    "gotStopEngine",        "gotDownEngineDOWN",  "gotDownEngineUP",      "MUI_keepQuote"};

// These serve both as child names under kTouchControls and as the names given to the GUI's press,
// release and click.
const char* const kButtons[] = {"PowerUpButton",   "PowerDownButton", "DescendButton", "RollLeftButton",
                                "RollRightButton", "EngineButton",    "HoldButton",    "CameraButton"};

constexpr const char* kTouchControls = "HeliControls/TouchControls";

class TouchControlsTest : public HeliFixture {
 protected:
  // The types must be registered before a scene that uses them is loaded, so this is done ahead of
  // loadFreeFlight.
  TouchControlsTest() {
    missions::registerTypes(*registry);
    registry->add<HandlerLog>();
    std::filesystem::create_directories(dir / "scenes");
    // The tests run on the shipped scene, copied into the case's own folder. copy_file throws if
    // the target already exists, so that folder must not hold the scene yet.
    std::filesystem::copy_file(sourceContentFolder() / "scenes" / "emptyScene.json",
                               dir / "scenes" / "emptyScene.json");
  }
  void loadFreeFlight(bool touchMode) {
    // Set before start(), so that the scene comes up in the wanted mode.
    touch = touchMode;
    start("emptyScene", 1.0 / 60.0);
    // gui and log belong to the engine just started. A second call replaces both, so pointers and
    // references taken before it must not be used after it.
    gui = &ui::installGui(*engine);
    // The cast holds because the registry entry named "HandlerLog" is the type added in the
    // constructor.
    log = static_cast<HandlerLog*>(obj("Helicopter").addComponent(*registry->find("HandlerLog")));
    steps(1);
  }
  // Objects by path from a root, inactive ones too.
  SceneObject& at(const std::string& path) const {
    // "HeliControls/KeyList/Keys" splits into the root "HeliControls" and the child path
    // "KeyList/Keys". A path without a slash names a root and returns it.
    const auto slash = path.find('/');
    SceneObject* root = nullptr;
    // The loop does not stop at a match, so of several roots with the same name the last one wins.
    for (SceneObject* r : engine->scene().roots())
      if (r->name() == path.substr(0, slash)) root = r;
    SceneObject* o = root && slash != std::string::npos ? root->findChild(path.substr(slash + 1)) : root;
    // Throwing names the missing path in the test's failure, where a null reference would just
    // crash.
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  TarnHeliproject::KXHelicopterScript& flown() const { return heli("Helicopter"); }
  // A touch at a point of the joystick, as an offset from its pad's centre.
  Vec2 onPad(Vec2 offset) const {
    return at(std::string(kTouchControls) + "/Joystick").getComponent<ui::RectTransform>()->screenCenter() +
           offset;
  }
  // The knob's offset from its rest position: zero when centred, 80 units long at full deflection.
  Vec2 knob() const {
    return at(std::string(kTouchControls) + "/Joystick/Knob")
        .getComponent<ui::RectTransform>()
        ->anchoredPosition();
  }
  // The cameras that draw: enabled on active objects.
  std::set<std::string> drawing() const {
    // A set makes the order in which cameras are found irrelevant, and comparing it whole also
    // catches a camera left on by mistake.
    std::set<std::string> names;
    for (Camera* c : engine->findObjectsOfType<Camera>())
      if (c->isActiveAndEnabled()) names.insert(c->object().name());
    return names;
  }

  ui::GuiSystem* gui = nullptr;
  HandlerLog* log = nullptr;
};

TEST_F(TouchControlsTest, TouchControlsShowOnlyInTouchModeAndTheKeyListOnlyOnADesktop) {
  // Each pass starts a new engine, so nothing from the desktop run carries over into the touch
  // run.
  for (bool touchMode : {false, true}) {
    SCOPED_TRACE(touchMode ? "touch" : "desktop");
    loadFreeFlight(touchMode);
    EXPECT_EQ(flown().useKeyBoardCommands, !touchMode);
    EXPECT_EQ(at(kTouchControls).activeInHierarchy(), touchMode);
    for (const char* name : kButtons) {
      SceneObject& button = at(std::string(kTouchControls) + "/" + name);
      EXPECT_EQ(button.activeInHierarchy(), touchMode) << name;
      // Checked in both modes: a hidden button still carries its bridges.
      EXPECT_FALSE(button.getComponents<KXUIButtonMessageForUUI>().empty()) << name;
    }
    EXPECT_EQ(at(std::string(kTouchControls) + "/Joystick").activeInHierarchy(), touchMode);
    EXPECT_EQ(at("HeliControls/KeyList").activeInHierarchy(), !touchMode);
    // A position of 0 means the text begins with "W / S"; a match further in would fail.
    EXPECT_EQ(at("HeliControls/KeyList/Keys").getComponent<ui::Text>()->text.find("W / S"), 0u);

    std::string error;
    if (!touchMode) {
      // A refused press returns false and puts the reason in error, which must name the button.
      EXPECT_FALSE(gui->press("PowerUpButton", error)) << "a hidden button cannot be pressed";
      EXPECT_NE(error.find("PowerUpButton"), std::string::npos) << error;
      // In touch mode this offset would give 60 / 80 = 0.75 on Vertical, so a reading of 0 shows
      // that the hidden pad ignored the finger.
      gui->pointerDown(0, onPad(Vec2(0, 60)));
      steps(2);
      EXPECT_FLOAT_EQ(input().virtualAxis("Vertical"), 0) << "nor the hidden joystick";
      gui->pointerUp(0, onPad(Vec2(0, 60)));
      steps(1);
    }
    expectNoErrors();
  }
}

TEST_F(TouchControlsTest, EachTouchButtonReachesItsHandlerThroughTheBridge) {
  loadFreeFlight(true);
  auto& h = flown();
  enum class Act { Press, Release, Click };
  struct Case {
    const char* button;
    Act act;
    const char* handler;  // what reaches the helicopter
    std::function<bool()> effect;
  };
  // The engine button toggles, so its case compares with the value from before any button was
  // used.
  const bool engineWasStopped = h.stopEngine;
  // The cases run in order on one helicopter, and each Release depends on the Press above it: 0
  // proves something only after 1 or -1. The camera case likewise counts on starting from camera
  // 0.
  const Case cases[] = {
      {"PowerUpButton", Act::Press, "gotVerticalDOWN", [&] { return h.mobile_v2 == 1; }},
      {"PowerUpButton", Act::Release, "gotVerticalUP", [&] { return h.mobile_v2 == 0; }},
      {"PowerDownButton", Act::Press, "gotVerticalDOWN_Back", [&] { return h.mobile_v2 == -1; }},
      {"PowerDownButton", Act::Release, "gotVerticalUP_Back", [&] { return h.mobile_v2 == 0; }},
      {"DescendButton", Act::Press, "gotDownEngineDOWN", [&] { return h.mobile_v2 == -1; }},
      {"DescendButton", Act::Release, "gotDownEngineUP", [&] { return h.mobile_v2 == 0; }},
      {"RollLeftButton", Act::Press, "gotHorizontalDOWN_SX", [&] { return h.mobile_h2 == -1; }},
      {"RollLeftButton", Act::Release, "gotHorizontalUP_SX", [&] { return h.mobile_h2 == 0; }},
      {"RollRightButton", Act::Press, "gotHorizontalDOWN_DX", [&] { return h.mobile_h2 == 1; }},
      {"RollRightButton", Act::Release, "gotHorizontalUP_DX", [&] { return h.mobile_h2 == 0; }},
      {"EngineButton", Act::Click, "gotStopEngine", [&] { return h.stopEngine != engineWasStopped; }},
      // On the pad the idle rotor is below 0.52, so the frame lets the flag go at once; the lock stays.
      {"HoldButton", Act::Click, "MUI_keepQuote", [&] { return body("Helicopter").freezePositionY; }},
      {"CameraButton", Act::Click, "MUI_changeCamera",
       [&] { return get<KXCamerasControl>("Helicopter").currentCamera == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Emptied for each case, so the comparison below sees just this action's messages.
    log->heard.clear();
    std::string error;
    const bool done = c.act == Act::Press     ? gui->press(c.button, error)
                      : c.act == Act::Release ? gui->release(c.button, error)
                                              : gui->click(c.button, error);
    // Stops here on failure, because the checks that follow would judge an action that never took
    // place.
    ASSERT_TRUE(done) << error;
    steps(1);
    EXPECT_EQ(log->heard, std::vector<std::string>{c.handler}) << "exactly its handler, once";
    EXPECT_TRUE(c.effect()) << "and the helicopter acts on it";
  }

  // Every touch entry point of the helicopter has a button.
  std::set<std::string> wired;
  // A button may hold several bridges: PowerUpButton needs one for gotVerticalDOWN and one for
  // gotVerticalUP. All their function names are gathered before the list is checked.
  for (const char* name : kButtons)
    for (auto* bridge :
         at(std::string(kTouchControls) + "/" + name).getComponents<KXUIButtonMessageForUUI>()) {
      EXPECT_EQ(bridge->toSendGameObject.get(), &obj("Helicopter")) << name << " targets the helicopter";
      wired.insert(bridge->functionToCall);
    }
  // Checked in one direction only, so extra wiring such as MUI_changeCamera is allowed.
  for (const std::string& handler : kHelicopterTouchHandlers) EXPECT_TRUE(wired.count(handler)) << handler;
  expectNoErrors();
}

TEST_F(TouchControlsTest, TheJoystickFeedsTheVirtualAxesThatTouchModeFliesBy) {
  loadFreeFlight(true);
  auto& h = flown();
  // Up in the air, where the joystick counts (above 5 units).
  floatInAir("Helicopter");
  // A height of 30 leaves ample room above the limit of 5 while all the cases run.
  obj("Helicopter").transform().setPosition(Vec3(0, 30, 0));
  steps(2);

  struct Case {
    const char* what;
    int finger;
    enum { Down, Move, Up } kind;
    Vec2 offset;  // from the pad's centre, screen pixels (y up)
    Vec2 axes;    // Horizontal, Vertical
  };
  // One continuous gesture, so the order matters. Offsets are divided by the pad's reach of 80:
  // {40, -20} gives {0.5, -0.25}. Longer ones are cut to length 1: {-60, 80} is 100 long and gives
  // {-0.6, 0.8}. The second finger's rows repeat those axes because the first finger still holds
  // the stick.
  const Case cases[] = {
      {"a press puts the knob under the finger", 0, Case::Down, {40, -20}, {0.5f, -0.25f}},
      {"a drag beyond the rim stops at full deflection", 0, Case::Move, {160, 0}, {1, 0}},
      {"and keeps the direction", 0, Case::Move, {-60, 80}, {-0.6f, 0.8f}},
      {"a second finger on the pad steers nothing", 1, Case::Down, {0, -70}, {-0.6f, 0.8f}},
      {"nor does its drag", 1, Case::Move, {30, -30}, {-0.6f, 0.8f}},
      {"nor its release", 1, Case::Up, {30, -30}, {-0.6f, 0.8f}},
      {"releasing the first finger centres it", 0, Case::Up, {-60, 80}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec2 p = onPad(c.offset);
    if (c.kind == Case::Down) gui->pointerDown(c.finger, p);
    if (c.kind == Case::Move) gui->pointerMove(c.finger, p);
    if (c.kind == Case::Up) gui->pointerUp(c.finger, p);
    steps(1);
    EXPECT_NEAR(input().virtualAxis("Horizontal"), c.axes.x, 1e-4f);
    EXPECT_NEAR(input().virtualAxis("Vertical"), c.axes.y, 1e-4f);
    // At {-0.6, 0.8} the knob must stand at {-48, 64}, on the rim and not under the finger at
    // {-60, 80}.
    EXPECT_NEAR(glm::distance(knob(), c.axes * 80.0f), 0, 1e-3f) << "the knob shows it";
    // The helicopter gets one more frame to take the axes over, so the check does not depend on
    // which of the two updates first.
    steps(1);
    EXPECT_NEAR(h.v, c.axes.y, 1e-4f) << "the helicopter pitches by it";
    EXPECT_NEAR(h.h, c.axes.x, 1e-4f) << "and turns by it";
  }

  // Hidden while held (the controls switched off), it lets go.
  gui->pointerDown(0, onPad(Vec2(0, 80)));
  steps(1);
  // The finger is exactly on the rim, 80 / 80 = 1. Without this deflection the zero expected below
  // would prove nothing.
  ASSERT_FLOAT_EQ(input().virtualAxis("Vertical"), 1);
  // No frame runs between this and the checks, so switching the controls off must itself reset the
  // axis and the knob, without waiting for an update.
  at(kTouchControls).setActive(false);
  EXPECT_FLOAT_EQ(input().virtualAxis("Vertical"), 0);
  EXPECT_EQ(knob(), Vec2(0.0f));
  expectNoErrors();
}

TEST_F(TouchControlsTest, TheFollowCameraIsTheViewAndTheShippedListCyclesToTheAimingCameraAndBack) {
  loadFreeFlight(false);
  auto& cameras = get<KXCamerasControl>("Helicopter");
  // The follow camera is a root of the scene, unlike the aiming camera, which sits under the
  // helicopter.
  SceneObject& follow = at("SharedCameraFollow");
  EXPECT_EQ(cameras.Cameras[0].get(), &follow);
  EXPECT_EQ(follow.getComponent<NewSmoothFollow>()->target.get(), &obj("Helicopter"));
  EXPECT_EQ(drawing(), (std::set<std::string>{"SharedCameraFollow"})) << "the one view";

  struct Step {
    int current;
    std::set<std::string> drawing;
  };
  // Three presses take the index from 0 to 1, back to 0 and to 1 again, which shows that the list
  // of two wraps round.
  for (Step s : {Step{1, {"AimCamera"}}, Step{0, {"SharedCameraFollow"}}, Step{1, {"AimCamera"}}}) {
    input().queueKey("C", true);
    steps(1);
    // The key must come up between rounds, or the next C would be no new press.
    input().queueKey("C", false);
    steps(1);
    EXPECT_EQ(cameras.currentCamera, s.current);
    // Equality with a single name rules out both cameras drawing at once, and none drawing.
    EXPECT_EQ(drawing(), s.drawing);
  }
  EXPECT_TRUE(at("Helicopter/AimCamera").isDescendantOf(obj("Helicopter"))) << "the helicopter's own";
  expectNoErrors();
}

}  // namespace
}  // namespace quelmo::testing
