/*
 * Loads a small scene whose canvas button carries a KXUIButtonMessageForUUI, feeds it pointer
 * events and checks which handler calls reach the target. A touch enters through press and
 * release, which also step the engine; TouchHandler then writes a line to the engine's shared
 * EventLog, and the tests read it back through events(). Loading a scene starts a new log, so
 * counts run from the latest loadBridge. The later tests move engine time and object tags to see
 * when the bridge looks for its target.
 */
#include <gtest/gtest.h>

#include "missions/KXUIButtonMessageForUUI.h"
#include "missions/missions.h"
#include "tests/platform/ui/widget_fixture.h"

namespace quelmo {
namespace {

using TarnHeliproject::KXUIButtonMessageForUUI;
using ui::testing::EventLog;

// A game behaviour with touch handlers of both shapes: with the button object, and with nothing.
class TouchHandler : public Behaviour {
 public:
  static constexpr const char* kTypeName = "TouchHandler";
  // Publishes the methods under the names that functionToCall uses in the scenes; a name not
  // listed here, such as NoSuchHandler, finds no receiver.
  static void reflect(TypeBuilder<TouchHandler>& t) {
    t.op("gotButtonClick", &TouchHandler::gotButtonClick);
    t.op("MUI_Shoot", &TouchHandler::MUI_Shoot);
  }
  void gotButtonClick(Ref<SceneObject> button) {
    note("gotButtonClick(" + (button ? button->name() : "none") + ")");
  }
  void MUI_Shoot() { note("MUI_Shoot()"); }

 private:
  // The owner's name comes first because Controller and Turret carry the same handler type and
  // write to the same log.
  void note(const std::string& what) {
    engine().statics<EventLog>().events.push_back(object().name() + " " + what);
  }
};

// A button at x 100..300, y 100..200 (pixels from the bottom left) carrying one bridge, and a tagged
// game controller with a handler on a child as well.
std::string scene(const std::string& bridgeFields, const std::string& controllerTag = "GameController") {
  // The two arguments are spliced into the JSON as raw text, so bridgeFields must be
  // comma-separated members without outer braces. Anchors and pivot at 0 make the position the
  // button's bottom left corner: 100 + 200 gives the right edge 300, 100 + 100 the top edge 200.
  return R"([
    {"name": "Controller", "tag": ")" +
         controllerTag + R"(", "components": [{"type": "TouchHandler"}],
     "children": [{"name": "Turret", "components": [{"type": "TouchHandler"}]}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Fire", "position": [100, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 100]}},
        {"type": "Image"},
        {"type": "KXUIButtonMessageForUUI", "fields": {)" +
         bridgeFields + R"(}}]}]}])";
}

class TouchBridge : public ui::testing::WidgetFixture {
 protected:
  void loadBridge(const std::string& fields, const std::string& controllerTag = "GameController") {
    load(scene(fields, controllerTag), [](TypeRegistry& r) {
      missions::registerTypes(r);
      r.add<TouchHandler>();
    });
  }
  // Looked up on every call, so it follows the scene loaded last.
  KXUIButtonMessageForUUI& bridge() { return *object("Fire").getComponent<KXUIButtonMessageForUUI>(); }
  // The default point lies inside the button. The step after the event lets a test look at the
  // press before the release is sent.
  void press(Vec2 at = Vec2(150, 150)) {
    gui->pointerDown(0, at);
    engine->step();
  }
  void release(Vec2 at = Vec2(150, 150)) {
    gui->pointerUp(0, at);
    engine->step();
  }
  void tap() {
    press();
    release();
  }
  // The small tolerance absorbs rounding in the summed step times; without it a clock a hair below
  // the goal would run one step too many.
  void runUntil(double seconds) {
    while (engine->time() + 1e-9 < seconds) engine->step();
  }
};

TEST_F(TouchBridge, EachBridgeSendsOnItsOwnEventOfATouch) {
  struct Case {
    // Kept as text because it is pasted into the JSON as a bare number.
    const char* useEvent;
    Vec2 releaseAt;
    // Totals since the load, not increments: 1, 1 means the release added nothing.
    size_t afterPress, afterRelease;
    const char* name;
  };
  const Vec2 on(150, 150), outside(600, 600);
  const Case cases[] = {
      {"2", on, 1, 1,
       "ButtDown sends on the press only; the release and the click of the touch send nothing"},
      {"1", on, 0, 1, "buttUP sends on the release"},
      {"1", outside, 0, 1,
       "buttUP sends on the release of a press on the button, wherever it ends (a held control stops)"},
      {"0", on, 0, 1, "click sends on press and release on the button"},
      {"0", outside, 0, 0, "click sends nothing when the finger is released outside the button"},
  };
  for (const Case& c : cases) {
    loadBridge(std::string(R"("useEvent": )") + c.useEvent +
               R"(, "functionToCall": "MUI_Shoot", "toSendGameObject": {"ref": "Controller"})");
    press();
    EXPECT_EQ(events().size(), c.afterPress) << c.name;
    release(c.releaseAt);
    EXPECT_EQ(events().size(), c.afterRelease) << c.name;
    // The click released outside leaves the log empty, so reading the first entry needs this
    // guard.
    if (!events().empty()) {
      EXPECT_EQ(events()[0], "Controller MUI_Shoot()") << c.name;
    }
  }
}

TEST_F(TouchBridge, TheMessageCarriesTheButtonAndReachesChildrenOnlyWhenAsked) {
  loadBridge(R"("functionToCall": "gotButtonClick", "toSendGameObject": {"ref": "Controller"})");
  tap();
  // Comparing the whole list also proves that Turret, which has the same handler, was not called.
  EXPECT_EQ(events(), (std::vector<std::string>{"Controller gotButtonClick(Fire)"}));

  loadBridge(
      R"("functionToCall": "gotButtonClick", "toSendGameObject": {"ref": "Controller"}, "includeChildren": true)");
  tap();
  EXPECT_EQ(events(),
            (std::vector<std::string>{"Controller gotButtonClick(Fire)", "Turret gotButtonClick(Fire)"}));

  // A target without the method ignores the message; no receiver is required.
  loadBridge(R"("functionToCall": "NoSuchHandler", "toSendGameObject": {"ref": "Controller"})");
  tap();
  EXPECT_TRUE(events().empty());
  // The streamed message is evaluated only on failure, when front() has an entry to return.
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(TouchBridge, AutoFindTakesTheTaggedObjectAtTheStartOrNone) {
  // No tag is given here, so the match with Controller also pins the default tag, GameController.
  loadBridge(R"("functionToCall": "MUI_Shoot", "wantAutoFind": true)");
  EXPECT_EQ(bridge().toSendGameObject.get(), &object("Controller"));
  tap();
  EXPECT_EQ(events().size(), 1u);

  loadBridge(R"("functionToCall": "MUI_Shoot", "wantAutoFind": true, "toSendGameObjectTag": "Nobody")");
  EXPECT_FALSE(bridge().toSendGameObject);
  // Without recursiveFinding a failed search at the start leaves no poll behind.
  EXPECT_FALSE(bridge().isInvoking("recursiveController"));
  tap();
  EXPECT_TRUE(events().empty()) << "without a target a touch is dropped";

  // Without wantAutoFind the scene's target stays, even when a tagged object exists.
  loadBridge(R"("functionToCall": "MUI_Shoot", "toSendGameObject": {"ref": "Controller/Turret"})");
  tap();
  EXPECT_EQ(events(), (std::vector<std::string>{"Turret MUI_Shoot()"}));
}

TEST_F(TouchBridge, APollingBridgeFindsALateTargetAtTheNextWholeSecond) {
  // Controller starts with another tag, so the search at the start misses and polling begins.
  loadBridge(R"("functionToCall": "MUI_Shoot", "wantAutoFind": true, "recursiveFinding": true)", "Untagged");
  EXPECT_TRUE(bridge().isInvoking("recursiveController"));
  // Stops between two polls: the one at 1 s has missed, and the next is not due until 2 s.
  runUntil(1.5);
  object("Controller").setTag("GameController");
  tap();  // at 1.5 s: the poll at 1 s found nothing
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(bridge().toSendGameObject);
  runUntil(2.0);
  EXPECT_EQ(bridge().toSendGameObject.get(), &object("Controller")) << "found by the poll at 2 s";
  EXPECT_FALSE(bridge().isInvoking("recursiveController")) << "polling stops once found";
  tap();
  EXPECT_EQ(events(), (std::vector<std::string>{"Controller MUI_Shoot()"}));
}

TEST_F(TouchBridge, ASecondScheduleFromReserLinkConnectionEndsWithTheFirstSuccessfulPoll) {
  loadBridge(R"("functionToCall": "MUI_Shoot", "wantAutoFind": true, "recursiveFinding": true)", "Untagged");
  runUntil(0.5);
  // The first schedule polls at 1 s and 2 s; this call at 0.5 s adds one that polls at 1.5 s. The
  // tag changes at 1.2 s, so a target found by 1.6 s can only come from the second schedule.
  engine->callOperationOn(object("Fire"), "reserLinkConnection");
  runUntil(1.2);
  object("Controller").setTag("GameController");
  runUntil(1.6);  // the second schedule polls at 1.5 s
  EXPECT_EQ(bridge().toSendGameObject.get(), &object("Controller"));
  EXPECT_FALSE(bridge().isInvoking("recursiveController")) << "both schedules are cancelled";
}

TEST_F(TouchBridge, ATargetDestroyedAndRespawnedIsOnlyFoundAgainByReserLinkConnection) {
  // Automatic search without polling: the target is looked up at the start and not again by
  // itself.
  loadBridge(R"("functionToCall": "MUI_Shoot", "wantAutoFind": true)");
  tap();
  ASSERT_EQ(events().size(), 1u);
  engine->destroy(object("Controller"));
  engine->step();
  SceneObject& respawned = engine->createObject("Controller 2");
  respawned.setTag("GameController");
  respawned.addComponent<TouchHandler>();
  engine->step();
  tap();
  // The count is still the one from the first tap.
  EXPECT_EQ(events().size(), 1u) << "the bridge is left without a target, silently";
  engine->callOperationOn(object("Fire"), "reserLinkConnection");
  tap();
  EXPECT_EQ(events(), (std::vector<std::string>{"Controller MUI_Shoot()", "Controller 2 MUI_Shoot()"}));

  // setTargetUGUI hands over a target at run time.
  engine->callOperationOn(object("Fire"), "setTargetUGUI", Value(&object("Canvas")));
  // Canvas has no TouchHandler, so the reference is checked directly instead of by a tap.
  EXPECT_EQ(bridge().toSendGameObject.get(), &object("Canvas"));
}

}  // namespace
}  // namespace quelmo
