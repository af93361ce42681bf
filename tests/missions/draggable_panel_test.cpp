/*
 * Loads one scene from JSON text, plays pointer presses, moves and releases into its interface,
 * and checks where the panels end up, what the toggle and the slider change, and which camera
 * hears of a drag. The fixture registers the component types the scene names. drag() closes with
 * an engine step, so the checks after it see the state of a finished frame. DragListener writes to
 * the event log kept with the engine, and the tests compare that log and the filtered info log as
 * whole lists, so an extra entry fails as surely as a lost one.
 */
#include <gtest/gtest.h>

#include "missions/missions.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "tests/platform/ui/widget_fixture.h"

namespace quelmo {
namespace {

using ui::testing::EventLog;

// Hears the panels' "gotDrag".
class DragListener : public Behaviour {
 public:
  // The scene text names the component by this string, so the two must stay equal.
  static constexpr const char* kTypeName = "DragListener";
  static void reflect(TypeBuilder<DragListener>& t) { t.op("gotDrag", &DragListener::gotDrag); }
  void gotDrag(bool ended) {
    // Both cameras carry a listener, so the object's name goes in front: the entry "UI Camera
    // gotDrag(false)" tells which of them heard the call.
    engine().statics<EventLog>().events.push_back(object().name() +
                                                  (ended ? " gotDrag(true)" : " gotDrag(false)"));
  }
};

// A panel at the bottom left, pivot in its middle: a 200x100 rectangle at (300, 200), with a handle
// (drag area) over all of it, a show/hide button and a zoom slider from 1 to 3. "UI Camera" draws the
// interface in screen space; the main camera is a plain one.
const char* kScene = R"([
  {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "DragListener"}]},
  {"name": "UI Camera", "components": [{"type": "Camera", "fields": {"projection": "screen", "depth": 5}},
                                       {"type": "DragListener"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "position": [300, 200, 5], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "size": [200, 100]}},
      {"type": "Image"}, {"type": "KXDrawContainerControl", "fields": {
        "imageHideContainer": {"ref": "Canvas/Panel/Toggle"},
        "spriteHide": {"name": "Windowed"}, "spriteView": {"name": "Viewed", "color": "#80ff80"},
        "containerToHide": {"ref": "Canvas/Panel/Content"}, "rectToDrag": {"ref": "Canvas/Panel"},
        "cam": {"ref": "UI Camera"}}}],
     "children": [
       {"name": "Content", "components": [{"type": "RectTransform", "fields": {"size": [180, 60]}}]},
       {"name": "Toggle", "position": [90, 40, 0], "components": [
         {"type": "RectTransform", "fields": {"size": [16, 16]}},
         {"type": "Image", "fields": {"sprite": {"name": "Windowed"}}},
         {"type": "KXUIButtonMessageForUUI", "fields": {"functionToCall": "gotHideShowContailnerButton",
           "toSendGameObject": {"ref": "Canvas/Panel"}}}]},
       {"name": "Zoom", "position": [0, -40, 0], "components": [
         {"type": "RectTransform", "fields": {"size": [100, 10]}}, {"type": "Image"},
         {"type": "Slider", "fields": {"min": 1, "max": 3, "value": 1, "onValueChanged": [
           {"target": {"ref": "Canvas/Panel"}, "op": "onSliderZoomChange", "dynamic": true}]}}]}]},
    {"name": "Last", "components": [{"type": "RectTransform"}]}]},
  {"name": "Mover", "components": [{"type": "Canvas"}], "children": [
    {"name": "Plate", "position": [900, 500, 3], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "size": [100, 100]}},
      {"type": "Image"}, {"type": "KXMoveCanvas", "fields": {"rectToDrag": {"ref": "Mover/Plate"}}}]}]}
])";

class DraggablePanel : public ui::testing::WidgetFixture {
 protected:
  // kScene names component types of the missions and of the renderer as well as DragListener; a
  // set left out here would leave the scene with types the registry does not know.
  void SetUp() override {
    load(
        kScene,
        [](TypeRegistry& r) {
          missions::registerTypes(r);
          render::registerTypes(r);
          r.add<DragListener>();
        },
        [](Engine& e) { render::installRender(e, true); });
  }
  // Presses at the first point, moves through the others and releases at the last, so `path` needs
  // at least one point: front() and back() are undefined on an empty vector.
  void drag(int finger, std::vector<Vec2> path) {
    gui->pointerDown(finger, path.front());
    for (size_t i = 1; i < path.size(); ++i) gui->pointerMove(finger, path[i]);
    gui->pointerUp(finger, path.back());
    engine->step();
  }
  // Leaves out the info lines about the random seed and the scene load, which come with every
  // start, and keeps the others in the order they were logged.
  std::vector<std::string> infoLines() const {
    std::vector<std::string> out;
    for (const auto& e : engine->log().entries())
      if (e.level == LogLevel::Info && e.text.find("Random seed") == std::string::npos &&
          e.text.find("Loaded scene") == std::string::npos)
        out.push_back(e.text);
    return out;
  }
};

// The scene text lists Panel before Last; finding Panel at the back shows that it changed places
// after the children were created.
TEST_F(DraggablePanel, AtTheStartThePanelMovesAboveItsSiblings) {
  const auto& siblings = object("Canvas").children();
  EXPECT_EQ(siblings.back(), &object("Panel"));
  EXPECT_EQ(siblings.front(), &object("Last"));
}

TEST_F(DraggablePanel, HideAndShowTwiceReturnsThePanelAndTheButtonToWhereTheyWere) {
  std::string error;
  auto* buttonImage = object("Toggle").getComponent<ui::Image>();
  ASSERT_TRUE(gui->click("Toggle", error)) << error;
  engine->step();
  EXPECT_EQ(buttonImage->sprite.name, "Viewed");
  // The same object is looked at again after the second click, so hiding has to deactivate it, not
  // destroy it.
  SceneObject& content = *object("Panel").findChild("Content");
  EXPECT_FALSE(content.activeSelf());
  ASSERT_TRUE(gui->click("Toggle", error)) << error;
  engine->step();
  EXPECT_EQ(buttonImage->sprite.name, "Windowed");
  EXPECT_TRUE(content.activeSelf());
  // Each line names the sprite shown before its click: Windowed at the first, which then turns to
  // Viewed, and Viewed at the second.
  EXPECT_EQ(infoLines(), (std::vector<std::string>{
                             "[KXDrawContainerControl] gotHideShowContailnerButton : Windowed",
                             "[KXDrawContainerControl] gotHideShowContailnerButton : Viewed",
                         }));
}

TEST_F(DraggablePanel, ZoomTwoDoublesThePanelsWidthAndHeightAndKeepsItsDepthScale) {
  // Corners 0 and 2 lie opposite each other, so their differences in x and y are the width and the
  // height.
  auto before = object("Content").getComponent<ui::RectTransform>()->worldCorners();
  // Zoom sits 40 below the panel's pivot at (300, 200) and is 100 wide, so it spans x 250 to 350.
  // The press at 300 is halfway: 1 + 0.5 * (3 - 1) = 2.
  gui->pointerDown(0, Vec2(300, 160));  // the middle of the zoom slider: 2
  gui->pointerUp(0, Vec2(300, 160));
  engine->step();
  EXPECT_EQ(object("Content").transform().localScale(), Vec3(2, 2, 1));
  auto after = object("Content").getComponent<ui::RectTransform>()->worldCorners();
  EXPECT_FLOAT_EQ(after[2].x - after[0].x, 2 * (before[2].x - before[0].x));
  EXPECT_FLOAT_EQ(after[2].y - after[0].y, 2 * (before[2].y - before[0].y));
}

TEST_F(DraggablePanel, ADragPutsThePanelsPivotUnderThePointerAndTellsTheCamera) {
  // The press lands on the panel's own image, clear of Toggle and Zoom, 40 left of the pivot and
  // 10 below it. A drag that kept this offset would end at (680, 370), so (640, 360) can only come
  // from the jump.
  drag(0, {Vec2(260, 190), Vec2(280, 190), Vec2(640, 360)});
  EXPECT_EQ(object("Panel").transform().position(), Vec3(640, 360, 5)) << "the pivot jumps under the pointer";
  // The path's two moves match the two false calls and the release matches the true one. Main
  // Camera has a listener too and stays silent, because the panel's "cam" names UI Camera.
  EXPECT_EQ(events(), (std::vector<std::string>{"UI Camera gotDrag(false)", "UI Camera gotDrag(false)",
                                                "UI Camera gotDrag(true)"}));
  EXPECT_EQ(infoLines(), (std::vector<std::string>{"Got end drag"}));
}

TEST_F(DraggablePanel, AMovedPanelKeepsItsOffsetToThePointerAndTellsTheMainCamera) {
  // The press is 20 left of and 20 below the Plate's pivot at (900, 500). The pointer travels (60,
  // 50) in all, which puts the pivot at (960, 550) instead of under the pointer.
  drag(1, {Vec2(880, 480), Vec2(890, 480), Vec2(940, 530)});
  EXPECT_EQ(object("Plate").transform().position(), Vec3(960, 550, 3))
      << "moved as far as the pointer, z kept";
  EXPECT_EQ(events(), (std::vector<std::string>{"Main Camera gotDrag(false)", "Main Camera gotDrag(false)",
                                                "Main Camera gotDrag(true)"}));
}

TEST_F(DraggablePanel, WithoutItsOwnCameraThePanelUsesTheMainOne) {
  auto* control = object("Panel").getComponent("KXDrawContainerControl");
  ASSERT_NE(control, nullptr);
  // The test reaches currentCam through the type's reflected fields, by name, so it needs no
  // header of the control.
  const FieldInfo* currentCam = control->typeInfo().findField("currentCam");
  EXPECT_EQ(*currentCam->get(*control).asObject(), Ref<SceneObject>(&object("UI Camera")));

  // A panel made without "cam" picks the scene's main camera when it starts.
  SceneObject& other = engine->createObject("Other", &object("Canvas"));
  other.addComponent<ui::RectTransform>();
  Component* second = other.addComponent(*engine->registry().find("KXDrawContainerControl"));
  // The new component starts in this step; currentCam has to be read after it.
  engine->step();
  EXPECT_EQ(*second->typeInfo().findField("currentCam")->get(*second).asObject(),
            Ref<SceneObject>(&object("Main Camera")));
}

}  // namespace
}  // namespace quelmo
