// Widgets that give way on small screens: a second place, a scale that fits the screen, a panel that
// folds, each following the screen as it is resized.

#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/small_screen.h"
#include "platform/ui/text.h"
#include "tests/platform/ui/widget_fixture.h"

namespace quelmo::ui::testing {
namespace {

class SmallScreen : public WidgetFixture {
 protected:
  // The step gives the widgets a frame in which to react to the new size before a test reads their
  // bounds.
  void resize(int w, int h) {
    engine->setScreenSize(w, h);
    engine->step();
  }
};

TEST_F(SmallScreen, ACompactPlaceAppliesBelowItsSizeOnEitherAxisAndGoesBackAbove) {
  // The three widgets differ in what their compact place sets: "Moving" has a position and a size,
  // "SameSize" a position only, and "Never" leaves out the limit.
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Moving", "position": [100, 50, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 100]}},
      {"type": "CompactPlace", "fields": {"below": [1000, 700], "position": [10, 20], "size": [50, 40]}}]},
    {"name": "SameSize", "position": [-20, 0, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "size": [30, 30]}},
      {"type": "CompactPlace", "fields": {"below": [1000, 700], "position": [-5, 5]}}]},
    {"name": "Never", "position": [0, 0, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [10, 10]}},
      {"type": "CompactPlace", "fields": {"position": [300, 300]}}]}]}])");
  struct Row {
    int w, h;
    // Expected bounds as x, y, width and height, with y counted upwards from the bottom of the
    // screen.
    glm::vec4 moving, same;
  };
  const glm::vec4 wide(100, 50, 200, 100), compact(10, 20, 50, 40);
  // Being below the limit on one axis is enough, as 999x720 and 1280x699 show, and the comparison
  // is strict, since 1000x700 still gets the wide place. "SameSize" hangs from the right edge:
  // 1280 - 20 - 30 = 1230 when wide, and 999 - 5 - 30 = 964 when compact. The last row repeats the
  // first to show that the original place comes back after a compact one.
  const Row rows[] = {{1280, 720, wide, {1230, 0, 30, 30}},   {999, 720, compact, {964, 5, 30, 30}},
                      {1280, 699, compact, {1245, 5, 30, 30}}, {1000, 700, wide, {950, 0, 30, 30}},
                      {800, 600, compact, {765, 5, 30, 30}},   {1280, 720, wide, {1230, 0, 30, 30}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h));
    resize(row.w, row.h);
    EXPECT_EQ(bounds(object("Moving")), row.moving);
    EXPECT_EQ(bounds(object("SameSize")), row.same) << "moves with its anchor, keeps its size";
    EXPECT_EQ(bounds(object("Never")), glm::vec4(0, 0, 10, 10)) << "a below of (0, 0) never applies";
  }
  // Resized while hidden: in its place as soon as it is shown, before the next frame draws it.
  SceneObject& moving = object("Moving");
  moving.setActive(false);
  // The last row left the object in its wide place, so the compact bounds checked below can only
  // come from handling the new size despite having been hidden.
  resize(800, 600);
  moving.setActive(true);
  EXPECT_EQ(bounds(moving), compact);
}

TEST_F(SmallScreen, FitToScreenScalesDownAboutThePivotToKeepTheMarginAndNeverUp) {
  // On the starting screen of 1280x720 the centred panel needs 1200 + 2 * 10 = 1220 by 640 + 2 *
  // 30 = 700 pixels, which just fits, so its scale starts at 1.
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Centred", "components": [
      {"type": "RectTransform", "fields": {"size": [1200, 640]}}, {"type": "FitToScreen", "fields": {"margin": [10, 30]}}],
     "children": [{"name": "Inner", "position": [300, 0, 0], "components": [
       {"type": "RectTransform", "fields": {"size": [100, 100]}}]}]},
    {"name": "Corner", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [400, 300]}},
      {"type": "FitToScreen", "fields": {"margin": [10, 10]}}]}]}])");
  EXPECT_EQ(bounds(object("Centred")), glm::vec4(40, 40, 1200, 640)) << "fits: left as it is";
  EXPECT_FLOAT_EQ(object("Corner").getComponent<FitToScreen>()->scale(), 1.0f);
  resize(800, 600);
  // Width: 780 / 1200; height 540 / 640 would allow more.
  const float s = 780.0f / 1200.0f;
  EXPECT_FLOAT_EQ(object("Centred").getComponent<FitToScreen>()->scale(), s);
  const glm::vec4 c = bounds(object("Centred"));
  EXPECT_NEAR(c.x, 10, 1e-3);
  EXPECT_NEAR(c.z, 780, 1e-3);
  // The panel shrinks about its centre at y = 300: 300 - 320 * 0.65 = 92.
  EXPECT_NEAR(c.y, 300 - 320 * s, 1e-3);
  const glm::vec4 inner = bounds(object("Inner"));
  // The child's left edge lies 300 - 50 = 250 units right of the parent's centre, so it ends up at
  // 400 + 250 * 0.65 = 562.5.
  EXPECT_NEAR(inner.x, 400 + (300 - 50) * s, 1e-3) << "children scale with it";
  EXPECT_NEAR(inner.z, 100 * s, 1e-3);
  // The corner panel keeps its pivot at (100, 100): 190 px of room up and right for 300 and 400.
  resize(300, 300);
  // The room is 300 - 100 - 10 = 190 on both axes. Width needs 190 / 400 = 0.475 and height would
  // allow 190 / 300, so width decides, and the right edge lands at 290, one margin short of the
  // screen's edge.
  EXPECT_FLOAT_EQ(object("Corner").getComponent<FitToScreen>()->scale(), 190.0f / 400.0f);
  const glm::vec4 corner = bounds(object("Corner"));
  EXPECT_NEAR(corner.x, 100, 1e-3);
  EXPECT_NEAR(corner.x + corner.z, 290, 1e-3);
  SceneObject& centred = object("Centred");
  centred.setActive(false);
  // The centred panel was last shown at 300x300, where it had to shrink. Showing it again must
  // restore the full scale and not keep the old one: (2340 - 1200) / 2 = 570 and (1080 - 640) / 2
  // = 220.
  resize(2340, 1080);
  centred.setActive(true);
  EXPECT_EQ(bounds(centred), glm::vec4(570, 220, 1200, 640)) << "resized while hidden: never scaled up";
  EXPECT_EQ(bounds(object("Corner")), glm::vec4(100, 100, 400, 300));
}

TEST_F(SmallScreen, AFoldingPanelFoldsOnALowScreenUnfoldsOnItsButtonAndFoldsAgainWhenShownAgain) {
  // The 0 in "below" switches the width test off, so only a height under 700 folds this panel.
  // "Title" is on the keep list and "Line" is not, while "Gone" starts inactive to check that
  // unfolding does not show it. The button starts inactive too, and its click calls Toggle on the
  // panel.
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Help", "position": [10, -10, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "size": [300, 200]}},
      {"type": "FoldingPanel", "fields": {"below": [0, 700], "foldedSize": [200, 30],
        "keep": [{"ref": "Canvas/Help/Title"}], "toggle": {"ref": "Canvas/Help/Fold"},
        "toggleLabel": {"ref": "Canvas/Help/Fold/Label"}, "foldedText": "SHOW", "unfoldedText": "HIDE"}}],
     "children": [
      {"name": "Title", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1],
        "pivot": [0, 1], "size": [100, 24]}}, {"type": "Text", "fields": {"text": "KEYS"}}]},
      {"name": "Line", "position": [0, -40, 0], "components": [{"type": "RectTransform", "fields": {
        "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "size": [100, 20]}}, {"type": "Text"}]},
      {"name": "Gone", "active": false, "components": [{"type": "RectTransform"}]},
      {"name": "Fold", "active": false, "position": [-4, -4, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "size": [60, 20]}},
        {"type": "Image"}, {"type": "Button", "fields": {"onClick": [{"target": {"ref": "Canvas/Help"}, "op": "Toggle"}]}}],
       "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]}]}])");
  SceneObject& help = object("Help");
  SceneObject& fold = *help.findChild("Fold");
  auto shown = [&](const char* child) { return help.findChild(child)->activeSelf(); };
  auto label = [&] { return fold.findChild("Label")->getComponent<Text>()->text; };
  auto* panel = help.getComponent<FoldingPanel>();
  // High enough: whole, no toggle; Toggle does nothing.
  EXPECT_EQ(bounds(help), glm::vec4(10, 510, 300, 200));
  EXPECT_FALSE(fold.activeSelf());
  panel->Toggle();
  engine->step();
  EXPECT_FALSE(panel->folded());

  resize(1280, 600);
  EXPECT_TRUE(panel->folded());
  // The pivot is the top left corner, 10 below the top of the screen, so the folded panel's bottom
  // is at 600 - 10 - 30 = 560.
  EXPECT_EQ(bounds(help), glm::vec4(10, 560, 200, 30)) << "folded at its top left corner";
  EXPECT_TRUE(shown("Title"));
  EXPECT_FALSE(shown("Line"));
  EXPECT_TRUE(fold.activeSelf());
  EXPECT_EQ(label(), "SHOW");
  // The button hangs 4 inside the top right corner of the folded panel: x = 10 + 200 - 4 - 60 =
  // 146 and y = 590 - 4 - 20 = 566.
  EXPECT_EQ(bounds(fold), glm::vec4(146, 566, 60, 20)) << "the toggle follows the folded panel's corner";

  // Goes through the button's onClick entry and not straight to the panel, so the link set up in
  // the scene is tested as well.
  fold.getComponent<Button>()->press();
  engine->step();
  EXPECT_FALSE(panel->folded());
  EXPECT_EQ(bounds(help), glm::vec4(10, 390, 300, 200));
  EXPECT_TRUE(shown("Line"));
  EXPECT_FALSE(shown("Gone")) << "what was hidden before stays hidden";
  EXPECT_EQ(label(), "HIDE");
  // The screen is still low, so a further frame must not undo the player's choice.
  engine->step();
  EXPECT_FALSE(panel->folded()) << "stays unfolded while the player wants it";

  fold.getComponent<Button>()->press();
  engine->step();
  EXPECT_TRUE(panel->folded());
  // Leaves the panel unfolded by choice, the state that hiding it must forget; the assertion below
  // stops the test if that starting point is not reached.
  fold.getComponent<Button>()->press();
  engine->step();
  ASSERT_FALSE(panel->folded());
  help.setActive(false);
  engine->step();
  help.setActive(true);
  engine->step();
  EXPECT_TRUE(panel->folded()) << "shown again: folded again";
  EXPECT_FALSE(shown("Line"));

  // Back above the limit the panel unfolds without a press and its button goes away, but "Gone"
  // must still be hidden after all the folding.
  resize(1280, 720);
  EXPECT_FALSE(panel->folded());
  EXPECT_EQ(bounds(help), glm::vec4(10, 510, 300, 200));
  EXPECT_TRUE(shown("Line"));
  EXPECT_FALSE(shown("Gone"));
  EXPECT_FALSE(fold.activeSelf());
}

}  // namespace
}  // namespace quelmo::ui::testing
