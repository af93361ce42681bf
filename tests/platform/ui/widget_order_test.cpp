/*
 * Checks that the draw order of widgets, and the pointer hits that depend on it, stay right while
 * the object tree changes. The first test loads one scene of two canvases and applies a table of
 * changes to it one after another, reading the order before, right after and one frame after each.
 * The second clicks a spot covered by two images and expects the topmost one to answer as siblings
 * are moved and deactivated.
 */
#include <functional>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/platform/ui/widget_fixture.h"

namespace quelmo::ui::testing {
namespace {

// Two canvases of labelled widgets (each widget's text is its name) and one labelled object outside
// any canvas, which is no widget until it moves under one.
const char* kTwoCanvases = R"([
  {"name": "C1", "components": [{"type": "Canvas"}], "children": [
    {"name": "A", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "A"}}]},
    {"name": "B", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "B"}}],
     "children": [
       {"name": "B1", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "B1"}}]}]}]},
  {"name": "C2", "components": [{"type": "Canvas", "fields": {"sortingOrder": 1}}], "children": [
    {"name": "X", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "X"}}]}]},
  {"name": "Loose", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Loose"}}]}
])";

class WidgetOrderTest : public WidgetFixture {
 protected:
  // The texts of the visible widgets in draw order.
  std::vector<std::string> order() {
    std::vector<std::string> out;
    for (const std::string& line : gui->widgetLines()) {
      // The line has to end with the closing quote: the text starts after the first quote and its
      // length leaves out both quotes. With the first quote at 13 in a line of 17 characters the
      // text is 17 - 13 - 2 = 2 long, as for B1.
      const size_t open = line.find('"');
      out.push_back(line.substr(open + 1, line.size() - open - 2));
    }
    return out;
  }
};

TEST_F(WidgetOrderTest, TheKeptOrderFollowsEveryChangeOfTheTree) {
  load(kTwoCanvases);
  // Parents come before their children, siblings in sequence, and C2, with sortingOrder 1, after
  // C1.
  ASSERT_EQ(order(), (std::vector<std::string>{"A", "B", "B1", "X"}));
  auto canvasOf = [&](const char* name) { return object(name).getComponent<Canvas>(); };
  SceneObject* loose = &object("Loose");
  SceneObject* added = nullptr;
  struct Change {
    const char* name;
    std::function<void()> apply;
    std::vector<std::string> expected;
  };
  // The entries build on each other: each expected list is the state left by all changes above it,
  // and `added` is set by the first. Moving or removing an entry changes what the later ones must
  // expect.
  const Change changes[] = {
      {"a widget added under a canvas",
       [&] {
         added = &engine->createObject("N", &object("C1"));
         added->addComponent<RectTransform>();
         added->addComponent<Text>()->text = "N";
       },
       {"A", "B", "B1", "N", "X"}},
      {"a widget destroyed (at the end of the frame)",
       [&] {
         engine->destroy(object("A"));
         engine->step();
       },
       {"B", "B1", "N", "X"}},
      {"an object re-parented under a widget", [&] { loose->setParent(&object("B")); },
       {"B", "B1", "Loose", "N", "X"}},
      {"a widget deactivated: its subtree goes", [&] { object("B").setActive(false); }, {"N", "X"}},
      {"and activated again", [&] { object("C1").findChild("B")->setActive(true); },
       {"B", "B1", "Loose", "N", "X"}},
      {"a widget put first among its siblings", [&] { added->setAsFirstSibling(); },
       {"N", "B", "B1", "Loose", "X"}},
      {"a canvas disabled", [&] { canvasOf("C2")->setEnabled(false); }, {"N", "B", "B1", "Loose"}},
      {"and enabled again", [&] { canvasOf("C2")->setEnabled(true); }, {"N", "B", "B1", "Loose", "X"}},
      {"a canvas's sortingOrder changed by code", [&] { canvasOf("C2")->sortingOrder = -1; },
       {"X", "N", "B", "B1", "Loose"}},
      {"a widget moved to the other canvas", [&] { object("B1").setParent(&object("X")); },
       {"X", "B1", "N", "B", "Loose"}},
      {"a widget's RectTransform destroyed",
       [&] {
         // Only the component goes; N and its Text stay, but without a RectTransform N is no
         // widget.
         engine->destroy(*added->getComponent<RectTransform>());
         engine->step();
       },
       {"X", "B1", "B", "Loose"}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    order();  // the order is kept from here
    change.apply();
    EXPECT_EQ(order(), change.expected);
    // The same list must hold once a frame has run, so nothing done in the frame may undo or
    // reorder it.
    engine->step();
    EXPECT_EQ(order(), change.expected) << "after a frame";
  }
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

// Two overlapping images; the pointer hits the later sibling until the order of the siblings changes.
TEST_F(WidgetOrderTest, ThePointerHitsTheTopmostWidgetOfTheChangedOrder) {
  // P covers 100..200 and Q 150..250 on both axes, so (175, 175) lies in both.
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "P", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 100]}},
      {"type": "Image"}, {"type": "PointerRecorder"}]},
    {"name": "Q", "position": [150, 150, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 100]}},
      {"type": "Image"}, {"type": "PointerRecorder"}]}]}])");
  // Returns a copy of the log, so a later clear() does not touch a result. Lifting the finger is
  // what adds the closing exit.
  auto clickOverlap = [&] {
    events().clear();
    gui->pointerDown(0, Vec2(175, 175));
    gui->pointerUp(0, Vec2(175, 175));
    engine->step();
    return events();
  };
  EXPECT_EQ(clickOverlap(), (std::vector<std::string>{"Q enter", "Q down", "Q up", "Q click", "Q exit"}));
  object("P").setAsLastSibling();
  EXPECT_EQ(clickOverlap(), (std::vector<std::string>{"P enter", "P down", "P up", "P click", "P exit"}));
  // P is on top by now; taking it out of play lets the pointer through to Q again.
  object("P").setActive(false);
  EXPECT_EQ(clickOverlap(), (std::vector<std::string>{"Q enter", "Q down", "Q up", "Q click", "Q exit"}));
}

}  // namespace
}  // namespace quelmo::ui::testing
