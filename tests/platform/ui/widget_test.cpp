/*
 * Tests the widgets as content and scripts meet them: layout from anchors and transforms, controls
 * calling their bindings, keyboard focus, scripted clicks, dumps and the messages for wrong
 * content. Most tests load a small scene written inline, act through the gui system, run a frame
 * and then read the log shared by the recorders, clearing it between phases. The two that look for
 * content errors write their own folder and call checkContent, which is given no engine. Expected
 * rectangles assume the 1280x720 screen the engine starts with.
 */
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "tests/platform/ui/widget_fixture.h"

namespace quelmo::ui::testing {
namespace {

class Widgets : public WidgetFixture {};

TEST_F(Widgets, AnchorsPinWidgetsToTheirCornerAndStretchThemWhenTheScreenChanges) {
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Corner", "position": [-10, -10, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "size": [100, 50]}}]},
    {"name": "Bar", "position": [0, 5, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [-20, 40]}}],
     "children": [{"name": "Inside", "components": [
       {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "pivot": [0, 0], "size": [0, 0]}}]}]},
    {"name": "Moved", "position": [20, 0, 0], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [10, 10]}}]}]}])");
  // The anchor is the top right corner (1280, 720); the position moves the pivot, also top right,
  // to (1270, 710), and 100x50 reaches left and down from there to (1170, 660).
  EXPECT_EQ(bounds(object("Corner")), glm::vec4(1170, 660, 100, 50));
  // With anchors at both sides the size is added to the stretched width: 1280 - 20 = 1260, centred
  // on x 640 by the pivot, so it starts at 10.
  EXPECT_EQ(bounds(object("Bar")), glm::vec4(10, 5, 1260, 40));
  EXPECT_EQ(bounds(object("Inside")), glm::vec4(10, 5, 630, 40)) << "anchored in its parent's rectangle";
  EXPECT_EQ(bounds(object("Moved")), glm::vec4(655, 355, 10, 10));
  // A move by code is kept when the anchors move the widget along.
  Transform& moved = object("Moved").transform();
  moved.setPosition(moved.position() + Vec3(0, 30, 0));
  // Corner keeps its 10 pixels to the new corner: 1000 - 10 - 100 = 890 and 600 - 10 - 50 = 540.
  // Moved goes with the new centre (500, 300) plus its offset (20, 30), giving (520, 330) and a
  // bottom left corner at (515, 325).
  engine->setScreenSize(1000, 600);
  engine->step();
  EXPECT_EQ(bounds(object("Corner")), glm::vec4(890, 540, 100, 50));
  EXPECT_EQ(bounds(object("Bar")), glm::vec4(10, 5, 980, 40));
  EXPECT_EQ(bounds(object("Inside")), glm::vec4(10, 5, 490, 40));
  EXPECT_EQ(bounds(object("Moved")), glm::vec4(515, 325, 10, 10));
  EXPECT_EQ(object("Moved").getComponent<RectTransform>()->anchoredPosition(), Vec2(20, 30));
}

TEST_F(Widgets, CornersFollowTheFullTransformOfTheWidgetAndItsParents) {
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Parent", "position": [100, 100, 0], "scale": [2, 2, 1], "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [10, 10]}}],
     "children": [
       {"name": "Child", "position": [10, 0, 0], "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [20, 10]}}]},
       {"name": "Tilted", "rotation": [60, 0, 0], "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [20, 10]}}]}]}]}])");
  // The child's offset is scaled as well as its size: 100 + 2 * 10 = 120, and 20x10 becomes 40x20.
  EXPECT_EQ(bounds(object("Child")), glm::vec4(120, 100, 40, 20)) << "scaled by the parent";
  // Tilted back 60 degrees about x: seen straight on, half its height shows.
  const glm::vec4 tilted = bounds(object("Tilted"));
  // z and w of bounds() are width and height. Turning about x leaves the width at 2 * 20 = 40; the
  // height is 2 * 10 * cos 60 = 10, compared with a tolerance because the cosine is rounded.
  EXPECT_FLOAT_EQ(tilted.z, 40);
  EXPECT_NEAR(tilted.w, 10, 1e-4);
}

TEST_F(Widgets, ControlsCallTheirBindingsWithFixedArgumentsOrTheirOwnValue) {
  load(R"([
    {"name": "Target", "components": [{"type": "CallRecorder"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Button", "position": [100, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 50]}},
        {"type": "Image"},
        {"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "Target"}, "op": "Hit"},
          {"target": {"ref": "Target"}, "op": "TakeInt", "int": 3},
          {"target": {"ref": "Target"}, "op": "TakeFloat", "float": 0.5},
          {"target": {"ref": "Target"}, "op": "TakeString", "string": "hello"},
          {"target": {"ref": "Target"}, "op": "TakeObject", "object": {"ref": "Canvas/Button"}},
          {"target": {"ref": "Target"}, "op": "Hit", "int": 7}]}}]},
      {"name": "Slider", "position": [300, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 20]}},
        {"type": "Image"},
        {"type": "Slider", "fields": {"min": 1, "max": 3, "value": 1, "fillRect": {"ref": "Canvas/Slider/Fill"},
          "onValueChanged": [{"target": {"ref": "Target"}, "op": "TakeFloat", "dynamic": true}]}}],
       "children": [{"name": "Fill", "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0], "size": [0, 0]}},
         {"type": "Image", "fields": {"raycastTarget": false}}]}]},
      {"name": "Toggle", "position": [600, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [30, 30]}},
        {"type": "Image"},
        {"type": "Toggle", "fields": {"graphic": {"ref": "Canvas/Toggle/Check"},
          "onValueChanged": [{"target": {"ref": "Target"}, "op": "TakeBool", "dynamic": true}]}}],
       "children": [{"name": "Check", "components": [
         {"type": "RectTransform", "fields": {"size": [20, 20]}}, {"type": "Image"}]}]}]}])");
  std::string error;
  // A false return comes with the reason in `error`, which is why the message prints it. One click
  // runs the six bindings in the order they are listed.
  ASSERT_TRUE(gui->click("Button", error)) << error;
  engine->step();
  EXPECT_EQ(events(), (std::vector<std::string>{"Hit()", "TakeInt(3)", "TakeFloat(0.5)", "TakeString(hello)",
                                                "TakeObject(Button)", "Hit()"}))
      << "an argument reaches an operation that takes none as nothing";

  events().clear();
  // The Slider spans x 300..500, so 450 is 0.75 along. At 600 the value stops at max, and the
  // release there adds no third call, as the value stays the same. That point is also the left
  // edge of the Toggle, which logs nothing: the press began on the Slider.
  gui->pointerDown(0, Vec2(450, 110));  // three quarters along: 1 + 0.75 * 2
  gui->pointerMove(0, Vec2(600, 110));  // dragged past the end
  gui->pointerUp(0, Vec2(600, 110));
  engine->step();
  EXPECT_EQ(events(), (std::vector<std::string>{"TakeFloat(2.5)", "TakeFloat(3)"}));
  EXPECT_EQ(object("Fill").getComponent<RectTransform>()->anchorMax.x, 1.0f) << "the fill follows the value";

  events().clear();
  auto* check = object("Toggle").findChild("Check")->getComponent<Image>();
  // The content does not disable this Image; the Toggle's off state does.
  EXPECT_FALSE(check->enabled()) << "the check mark shows the state from the start";
  // Two clicks with a frame after each bring the Toggle back to off, so both values are reported
  // and the mark is hidden again.
  ASSERT_TRUE(gui->click("Toggle", error)) << error;
  engine->step();
  ASSERT_TRUE(gui->click("Toggle", error)) << error;
  engine->step();
  EXPECT_EQ(events(), (std::vector<std::string>{"TakeBool(true)", "TakeBool(false)"}));
  EXPECT_FALSE(check->enabled());

  // A button that is not interactable, or whose target is gone, calls nothing.
  events().clear();
  object("Button").getComponent<Button>()->interactable = false;
  // click() still succeeds: it reports whether the widget could be addressed, not whether the
  // control acted.
  ASSERT_TRUE(gui->click("Button", error));
  engine->step();
  // Interactable again, so that in the second click only the missing target keeps the log empty.
  object("Button").getComponent<Button>()->interactable = true;
  engine->destroy(object("Target"));
  // Destruction takes effect at the end of the frame, so one has to pass before the click.
  engine->step();
  ASSERT_TRUE(gui->click("Button", error));
  engine->step();
  EXPECT_TRUE(events().empty());
  // front() needs an entry; gtest evaluates the streamed message only when the check fails, and
  // then there is one.
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(Widgets, AnInputFieldHoldsTheKeyboardWhileFocusedAndReportsItsTextAtTheEndOfTheEdit) {
  load(R"([
    {"name": "Target", "components": [{"type": "CallRecorder"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Name", "position": [100, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [300, 40]}},
        {"type": "Image"},
        {"type": "InputField", "fields": {"characterLimit": 8,
          "textComponent": {"ref": "Canvas/Name/Text"}, "placeholder": {"ref": "Canvas/Name/Hint"},
          "onEndEdit": [{"target": {"ref": "Target"}, "op": "TakeString", "dynamic": true}]}}],
       "children": [
         {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
         {"name": "Hint", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Nickname"}}]}]},
      {"name": "Elsewhere", "position": [600, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 100]}},
        {"type": "Image"}]}]}])");
  auto* field = object("Name").getComponent<InputField>();
  auto* shown = object("Name").findChild("Text")->getComponent<Text>();
  auto* hint = object("Name").findChild("Hint")->getComponent<Text>();
  EXPECT_TRUE(hint->enabled());

  std::string error;
  // type() makes a whole edit: it enters the text and ends the edit, so onEndEdit is called once
  // and the keyboard is free afterwards. Of the 11 characters the first 8 are kept, the space
  // included.
  ASSERT_TRUE(gui->type("Name", "Pilot Seven", error)) << error;
  engine->step();
  EXPECT_EQ(field->text, "Pilot Se") << "cut to the character limit";
  EXPECT_EQ(shown->text, "Pilot Se");
  EXPECT_FALSE(hint->enabled());
  EXPECT_FALSE(gui->keyboardTaken()) << "a typed edit ends";
  EXPECT_EQ(events(), (std::vector<std::string>{"TakeString(Pilot Se)"}));

  events().clear();
  // Unlike type(), a click leaves the field focused with the edit open.
  gui->pointerDown(0, Vec2(150, 120));
  gui->pointerUp(0, Vec2(150, 120));
  engine->step();
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(gui->keyboardFocus(), field);
  // Pilot Se is already at the limit of 8, so a character has to go before x fits: Pilot S, then
  // Pilot Sx.
  field->backspace();
  field->typeText("x");
  EXPECT_TRUE(events().empty()) << "typing is no end of the edit";
  // Elsewhere has only an Image; it needs no handler for a press on it to take the focus from the
  // field.
  gui->pointerDown(0, Vec2(650, 150));  // a press elsewhere ends it
  gui->pointerUp(0, Vec2(650, 150));
  engine->step();
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(events(), (std::vector<std::string>{"TakeString(Pilot Sx)"}));

  EXPECT_FALSE(gui->type("Elsewhere", "x", error));
  EXPECT_NE(error.find("\"Elsewhere\" has no InputField"), std::string::npos) << error;
}

class TopButton : public Behaviour {
 public:
  static constexpr const char* kTypeName = "TopButton";
  void onGui() override {
    // The rectangle counts from the top left of the screen. button() returns true for one call per
    // click, as the single log entry in the test shows.
    if (GuiSystem::of(engine()).immediate().button(GuiRect{0, 0, 200, 100}, "TOP"))
      engine().statics<EventLog>().events.push_back("TOP pressed");
  }
};

TEST_F(Widgets, ScriptedClicksReachImmediateControlsFirstAndWidgetsWhenNoControlTakesThem) {
  // An immediate-mode button over the top left of the screen, a widget under all of it.
  load(R"([
    {"name": "Drawer", "components": [{"type": "TopButton"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Back", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
        {"type": "Image"}, {"type": "PointerRecorder"}]}]}])",
       [](TypeRegistry& r) { r.add<TopButton>(); });
  std::string error;
  ASSERT_TRUE(gui->clickAt(50, 50, error)) << error;
  engine->step();
  EXPECT_EQ(events(), (std::vector<std::string>{"TOP pressed"}));
  // A widget would get the click a frame later than a control, so a second frame is needed to show
  // that Back stays silent.
  engine->step();
  EXPECT_EQ(events(), (std::vector<std::string>{"TOP pressed"}))
      << "the control took it: the widget gets nothing";

  events().clear();
  // Outside the button: the first frame offers the click to the immediate controls, the second
  // passes it on to the widgets.
  ASSERT_TRUE(gui->clickAt(640, 400, error)) << error;
  engine->step();
  EXPECT_TRUE(events().empty()) << "the widget's turn comes in the next frame";
  engine->step();
  EXPECT_EQ(events(), (std::vector<std::string>{"Back enter", "Back down", "Back up", "Back click"}));

  // Columns count from 0, so 1280 is one past the last of them.
  EXPECT_FALSE(gui->clickAt(1280, 10, error));
  EXPECT_NE(error.find("off the 1280x720 screen"), std::string::npos) << error;
}

TEST_F(Widgets, ScriptedPressAndReleaseActOnTheNamedWidgetWhateverLiesOverIt) {
  // Both widgets sit in the middle and Over, later and larger, covers Under completely, so a press
  // by position would reach Over.
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Under", "components": [
      {"type": "RectTransform", "fields": {"size": [100, 100]}}, {"type": "Image"}, {"type": "PointerRecorder"}]},
    {"name": "Over", "components": [
      {"type": "RectTransform", "fields": {"size": [300, 300]}}, {"type": "Image"}, {"type": "PointerRecorder"}]}]},
    {"name": "Loose", "components": [{"type": "PointerRecorder"}]}])");
  std::string error;
  ASSERT_TRUE(gui->press("Under", error)) << error;
  engine->step();
  ASSERT_TRUE(gui->release("Under", error)) << error;
  engine->step();
  EXPECT_EQ(events(), (std::vector<std::string>{"Under enter", "Under down", "Under up", "Under click"}));

  // The two failures differ: Nobody does not exist, while Loose exists but stands outside the
  // canvas without a RectTransform.
  EXPECT_FALSE(gui->click("Nobody", error));
  EXPECT_EQ(error, "no active object \"Nobody\"");
  EXPECT_FALSE(gui->press("Loose", error));
  EXPECT_EQ(error, "\"Loose\" is not a widget (a RectTransform under a Canvas)");
}

class Label : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Label";
  void onGui() override { GuiSystem::of(engine()).immediate().label(GuiRect{10, 20, 100, 30}, "Speed"); }
};

TEST_F(Widgets, DumpsListTheFrameOfTheirTimeWithImmediateCallsThenVisibleWidgets) {
  load(R"([
    {"name": "Drawer", "components": [{"type": "Label"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "OK", "position": [100, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 100]}},
        {"type": "Image", "fields": {"sprite": {"name": "Panel", "color": "#334455"}}}, {"type": "Button"}],
       "children": [{"name": "Caption", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "OK"}}]}]},
      {"name": "Volume", "position": [400, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 20]}},
        {"type": "Slider", "fields": {"value": 0.25}}, {"type": "Toggle", "fields": {"isOn": true}}]},
      {"name": "Off", "active": false, "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "no"}}]}]}])",
       [](TypeRegistry& r) { r.add<Label>(); });
  std::vector<std::string> lines;
  gui->setDumpOutput([&](const std::string& line) { lines.push_back(line); });
  gui->dumpAt(0.05);
  // Six frames run, yet the lines of just one are expected: the dump is made once, for the time
  // asked.
  engine->run(6);
  // Widget rectangles are given from the top left here: OK spans y 100..200 from the bottom, so
  // its top is at 720 - 200 = 520. Caption, with no size given, is 100x100 and centred in it, from
  // x 150. One object can add several lines, as Volume does with its slider and toggle, and the
  // inactive Off adds none.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "gui t=0.05 label 10,20,100,30 \"Speed\"",
                       "gui t=0.05 image 100,520,200,100 \"Panel\"",
                       "gui t=0.05 button 100,520,200,100 \"OK\"",
                       "gui t=0.05 text 150,520,100,100 \"OK\"",
                       "gui t=0.05 slider 400,600,200,20 \"0.25\"",
                       "gui t=0.05 toggle 400,600,200,20 \"on\"",
                   }));
}

TEST_F(Widgets, ContentProblemsNameTheBindingThatCannotWork) {
  // Each binding holds one mistake, paired with a part of the message it must give.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"target": {"ref": "Target"}, "op": "Nope"})",
       "\"Target\" has no operation \"Nope\" in any component"},
      {R"({"target": {"ref": "Target"}, "op": "TakeInt", "int": 1, "string": "x"})",
       "takes one of int, float"},
      {R"({"target": {"ref": "Target"}, "op": "TakeInt", "int": 1.5})", "expected an integer"},
      {R"({"target": {"ref": "Missing"}, "op": "Hit"})", "dangling reference to \"Missing\""},
      {R"({"op": "Hit"})", "a binding needs \"target\""},
      {R"({"target": {"ref": "Target"}, "op": "Hit", "when": 1})", "unknown binding property \"when\""},
      {R"({"target": {"ref": "Target"}, "op": "Hit", "dynamic": false})", "\"dynamic\" can only be true"},
  };
  for (auto [binding, expected] : cases) {
    auto dir = quelmo::testing::freshTestFolder();
    std::ofstream(dir / "build.json") << R"({"scenes": ["W"]})";
    std::filesystem::create_directories(dir / "scenes");
    // The binding is put into the onClick list of B. The stream is a temporary, closed at the end
    // of the statement, so the file is complete when checkContent reads it.
    std::ofstream(dir / "scenes" / "W.json")
        << R"({"objects": [{"name": "Target", "components": [{"type": "CallRecorder"}]},
      {"name": "B", "components": [{"type": "Button", "fields": {"onClick": [)"
        << binding << "]}}]}]}";
    auto registry = std::make_shared<TypeRegistry>();
    registerTypes(*registry);
    // The checker knows Target's component and its operations only through this registration.
    registry->add<CallRecorder>();
    auto problems = checkContent(registry, dir);
    // One mistake, one problem: follow-up complaints fail the case too. The assertion also guards
    // problems[0] below, and a failure ends the test with the remaining cases not run.
    ASSERT_EQ(problems.size(), 1u) << binding;
    EXPECT_NE(problems[0].text().find(expected), std::string::npos) << problems[0].text();
    EXPECT_NE(problems[0].text().find("Button.onClick"), std::string::npos) << problems[0].text();
  }
}

// Carries the two types as plain fields, so their reading from content is tested without a widget
// or a canvas.
struct Holder : Component {
  static constexpr const char* kTypeName = "Holder";
  static void reflect(TypeBuilder<Holder>& t) {
    t.field("sprite", &Holder::sprite);
    t.field("skin", &Holder::skin);
  }
  Sprite sprite;
  GuiSkin skin;
};

TEST_F(Widgets, SpritesAndSkinsReadFromContentOrSayWhatIsWrong) {
  // Each text goes between the braces of Holder's fields, so it is a key with its value and no
  // braces around the pair.
  const std::pair<const char*, const char*> bad[] = {
      {R"("sprite": "ui/none")", "cannot"},
      {R"("sprite": {"color": "#ffffff"})", "a sprite needs a \"name\" or an \"image\""},
      {R"("sprite": {"name": "A", "size": 3})", "unknown sprite property \"size\""},
      {R"("skin": {"fontSize": -1})", "fontSize: must not be negative"},
      {R"("skin": {"buttonAlignment": "Middle"})", "buttonAlignment: expected an alignment"},
      {R"("skin": {"shadow": true})", "unknown skin setting \"shadow\""},
  };
  for (auto [fields, expected] : bad) {
    auto dir = quelmo::testing::freshTestFolder();
    std::ofstream(dir / "build.json") << R"({"scenes": ["W"]})";
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "W.json")
        << R"({"objects": [{"name": "H", "components": [{"type": "Holder", "fields": {)" << fields
        << "}}]}]}";
    auto registry = std::make_shared<TypeRegistry>();
    registry->add<Holder>();
    auto problems = checkContent(registry, dir);
    ASSERT_EQ(problems.size(), 1u) << fields;
    EXPECT_NE(problems[0].text().find(expected), std::string::npos) << problems[0].text();
  }
  load(R"([{"name": "H", "components": [{"type": "Holder", "fields": {
    "sprite": {"name": "Windowed", "color": [0.5, 0.5, 0.5]},
    "skin": {"fontSize": 22, "buttonNormal": "#102030", "labelAlignment": "MiddleCenter", "labelWordWrap": false}}}]}])",
       [](TypeRegistry& r) { r.add<Holder>(); });
  auto* h = object("H").getComponent<Holder>();
  EXPECT_EQ(h->sprite.name, "Windowed");
  // Three numbers give red, green and blue; alpha becomes 1.
  EXPECT_EQ(h->sprite.color, (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_FALSE(h->sprite.picture);
  EXPECT_EQ(h->skin.fontSize, 22);
  // Green is the second pair of digits: 0x20 is 32, and 32 / 255 is about 0.1255.
  EXPECT_NEAR(h->skin.buttonNormal.g, 0x20 / 255.0f, 1e-6);
  EXPECT_EQ(h->skin.labelAlignment, render::TextAnchor::MiddleCenter);
  EXPECT_FALSE(h->skin.labelWordWrap);
  // Compared with a fresh GuiSkin, so the test needs no change when a default does.
  EXPECT_EQ(h->skin.buttonText, GuiSkin{}.buttonText) << "settings not given keep their defaults";
}

}  // namespace
}  // namespace quelmo::ui::testing
