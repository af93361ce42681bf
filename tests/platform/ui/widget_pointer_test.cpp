/*
 * Feeds presses, moves and releases at chosen screen points to the gui system and checks which
 * widgets hear which events, in which order. A table of cases runs on one scene text, loaded anew
 * for each case, with a frame after each step; the events come back as strings through the
 * fixture's log. Two further tests use small behaviours of their own: one keeps whole events to
 * check their fields, the other throws from a handler to check that the rest still get theirs.
 */
#include "tests/platform/ui/widget_fixture.h"

namespace quelmo::ui::testing {
namespace {

// Widgets pinned to the bottom left of the screen, so positions are screen pixels from the bottom left.
//   A       x 100..300, y 100..200
//   B       x 250..450, y 150..250 (a later sibling: on top of A where they overlap)
//   Panel   x 600..800, y 100..300, with a label (no handlers) in its middle
//   Hidden  inactive, at x 900..1000
//   Turned  a 200x20 bar turned 90 degrees about z at (1000, 400): x 990..1010, y 300..500
//   EdgeOn  turned 90 degrees about x: seen edge on
const char* kScene = R"([
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "A", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 100]}},
      {"type": "Image"}, {"type": "PointerRecorder"}]},
    {"name": "B", "position": [250, 150, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 100]}},
      {"type": "Image"}, {"type": "PointerRecorder"}]},
    {"name": "Panel", "position": [600, 100, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 200]}},
      {"type": "Image"}, {"type": "PointerRecorder"}],
     "children": [{"name": "Label", "components": [
       {"type": "RectTransform", "fields": {"size": [120, 40]}},
       {"type": "Text", "fields": {"text": "Go", "raycastTarget": true}}]}]},
    {"name": "Hidden", "active": false, "position": [900, 100, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 100]}},
      {"type": "Image"}, {"type": "PointerRecorder"}]},
    {"name": "Turned", "position": [1000, 400, 0], "rotation": [0, 0, 90], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "size": [200, 20]}},
      {"type": "Image"}, {"type": "PointerRecorder"}]},
    {"name": "EdgeOn", "position": [1100, 150, 0], "rotation": [90, 0, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "size": [200, 100]}},
      {"type": "Image"}, {"type": "PointerRecorder"}]}
  ]}
])";

enum class Op { Down, Move, Up };
// One call on the gui system, followed by one frame.
struct Step {
  Op op;
  int pointer;  // -1 the mouse, 0.. fingers
  float x, y;
};
// `expected` is the full log of the case in order, so an event too many fails it as much as one
// missing.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

class WidgetPointers : public WidgetFixture {};

TEST_F(WidgetPointers, EventsFollowPressReleaseAndMovementOfEachPointer) {
  // The points rely on the layout above: (280, 170) lies in both A and B, (400, 230) in B only and
  // (520, 600) on no widget. In the first drag 3 pixels from the press give no event while 20 do,
  // so the threshold lies between. The bar unturned would cover x 900..1100, y 390..410, which
  // holds (1080, 400) but not (1000, 480); all expected events of that case come from (1000, 480).
  const Case cases[] = {
      {"press and release on a widget: down, up, click; the mouse stays over it",
       {{Op::Down, -1, 150, 120}, {Op::Up, -1, 160, 130}},
       {"A enter", "A down", "A up", "A click"}},
      {"press on it, release outside: up goes to the pressed widget, no click; a lifted finger leaves",
       {{Op::Down, 0, 150, 120}, {Op::Up, 0, 520, 600}},
       {"A enter", "A down", "A up", "A exit"}},
      {"press on one widget, release on another: no click for either",
       {{Op::Down, 0, 150, 120}, {Op::Up, 0, 400, 230}},
       {"A enter", "A down", "A up", "A exit"}},
      {"where widgets overlap the later sibling takes the pointer",
       {{Op::Down, 0, 280, 170}, {Op::Up, 0, 280, 170}},
       {"B enter", "B down", "B up", "B click", "B exit"}},
      {"a drag starts past the threshold, follows off the widget and ends after up",
       {{Op::Down, 0, 150, 120},
        {Op::Move, 0, 153, 120},
        {Op::Move, 0, 170, 120},
        {Op::Move, 0, 520, 600},
        {Op::Up, 0, 520, 600}},
       {"A enter", "A down", "A drag", "A exit", "A drag", "A up", "A enddrag"}},
      {"a drag released back on the widget also clicks it",
       {{Op::Down, 0, 150, 120}, {Op::Move, 0, 200, 180}, {Op::Up, 0, 200, 180}},
       {"A enter", "A down", "A drag", "A up", "A click", "A enddrag", "A exit"}},
      {"two fingers at once, each on its own widget",
       {{Op::Down, 0, 150, 120}, {Op::Down, 1, 400, 230}, {Op::Up, 0, 150, 120}, {Op::Up, 1, 400, 230}},
       {"A enter", "A down", "B enter", "B down", "A up", "A click", "A exit", "B up", "B click", "B exit"}},
      {"two fingers on one widget: each presses, clicks, comes onto it and leaves it on its own",
       {{Op::Down, 0, 120, 120}, {Op::Down, 1, 180, 180}, {Op::Up, 1, 180, 180}, {Op::Up, 0, 120, 120}},
       {"A enter", "A down", "A enter", "A down", "A up", "A click", "A exit", "A up", "A click", "A exit"}},
      {"a press on a label reaches the panel that handles it",
       {{Op::Down, 0, 700, 200}, {Op::Up, 0, 700, 200}},
       {"Panel enter", "Panel down", "Panel up", "Panel click", "Panel exit"}},
      {"the mouse moving over and off a widget, unpressed",
       {{Op::Move, -1, 150, 120}, {Op::Move, -1, 160, 120}, {Op::Move, -1, 520, 600}},
       {"A enter", "A exit"}},
      {"an inactive widget takes nothing", {{Op::Down, 0, 950, 150}, {Op::Up, 0, 950, 150}}, {}},
      {"a widget seen edge on takes nothing", {{Op::Down, 0, 1100, 150}, {Op::Up, 0, 1100, 150}}, {}},
      {"a turned widget takes the pointer where it is drawn, not where it would be unturned",
       {{Op::Down, 0, 1000, 480}, {Op::Up, 0, 1000, 480}, {Op::Down, 0, 1080, 400}, {Op::Up, 0, 1080, 400}},
       {"Turned enter", "Turned down", "Turned up", "Turned click", "Turned exit"}},
  };
  for (const Case& c : cases) {
    // A new engine for each case: the log starts empty and no pointer is left over a widget by the
    // case before.
    load(kScene);
    for (const Step& s : c.steps) {
      const Vec2 p(s.x, s.y);
      if (s.op == Op::Down) gui->pointerDown(s.pointer, p);
      if (s.op == Op::Move) gui->pointerMove(s.pointer, p);
      if (s.op == Op::Up) gui->pointerUp(s.pointer, p);
      // A frame per step keeps each press, move and release in a frame of its own.
      engine->step();
    }
    EXPECT_EQ(events(), c.expected) << c.name;
  }
}

// Whole drag events of one engine, kept through its statics; the fixture's log keeps only names.
struct Seen {
  std::vector<PointerEvent> drags;
};

class DragProbe : public Behaviour {
 public:
  static constexpr const char* kTypeName = "DragProbe";
  // Stores a copy of the event, which outlives the call that delivered it.
  void onDrag(const PointerEvent& e) override { engine().statics<Seen>().drags.push_back(e); }
};

TEST_F(WidgetPointers, PointerEventsCarryPositionMovementAndPressPoint) {
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Handle", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 100]}},
      {"type": "Image"}, {"type": "DragProbe"}]}]}])",
       [](TypeRegistry& r) { r.add<DragProbe>(); });
  // All three calls fall before one frame, and both moves must still arrive as separate drags. The
  // first already goes 20 pixels right, past the threshold.
  gui->pointerDown(2, Vec2(110, 110));
  gui->pointerMove(2, Vec2(130, 115));
  gui->pointerMove(2, Vec2(160, 140));
  engine->step();
  const auto& drags = engine->statics<Seen>().drags;
  // Stops the test here when a drag is missing, since the lines below index into the list.
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[1].pointerId, 2);
  EXPECT_EQ(drags[1].position, Vec2(160, 140));
  // (160, 140) - (130, 115): measured from the first move, while pressPosition below stays at the
  // point of the press.
  EXPECT_EQ(drags[1].delta, Vec2(30, 25)) << "movement since the pointer's previous event";
  EXPECT_EQ(drags[1].pressPosition, Vec2(110, 110));
  EXPECT_TRUE(drags[1].fromPointer);
}

// Fails in the down handler only, so one click gives exactly one error.
class Thrower : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Thrower";
  void onPointerDown(const PointerEvent&) override { throw std::runtime_error("broken handler"); }
};

TEST_F(WidgetPointers, AHookThatThrowsIsLoggedAndTheOtherBehavioursStillHearTheEvent) {
  // With Thrower listed before PointerRecorder on the same object, the recorded down shows that
  // the exception did not end the round of behaviours.
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "A", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 100]}},
      {"type": "Image"}, {"type": "Thrower"}, {"type": "PointerRecorder"}]}]}])",
       [](TypeRegistry& r) { r.add<Thrower>(); });
  gui->pointerDown(0, Vec2(150, 150));
  gui->pointerUp(0, Vec2(150, 150));
  engine->step();
  // The press still counts after the exception: up and click follow as they do without a throwing
  // neighbour.
  EXPECT_EQ(events(), (std::vector<std::string>{"A enter", "A down", "A up", "A click", "A exit"}));
  ASSERT_EQ(errors().size(), 1u);
  // find() allows for other text around the exception's message.
  EXPECT_NE(errors()[0].find("broken handler"), std::string::npos) << errors()[0];
}

}  // namespace
}  // namespace quelmo::ui::testing
