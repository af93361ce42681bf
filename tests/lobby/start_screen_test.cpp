#include <gtest/gtest.h>

#include <fstream>

#include "lobby/lobby.h"
#include "platform/input/input.h"
#include "platform/scene/content_scenes.h"
#include "platform/storage/preferences.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_paths.h"

namespace quelmo {
namespace {

// Build index 0 "Start" (the start screen), 1 "Gender", 2 "demo scene2".
class StartScreens : public ::testing::Test {
 protected:
  void load(const std::string& startObjects, int width = 1280, int height = 720) {
    folder = testing::freshTestFolder();
    std::ofstream(folder / "build.json") << R"({"scenes": ["Start", "Gender", "demo scene2"]})";
    std::filesystem::create_directories(folder / "scenes");
    std::ofstream(folder / "scenes" / "Start.json") << "{\"objects\": " << startObjects << "}";
    std::ofstream(folder / "scenes" / "Gender.json") << R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Iam", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "pick one"}}]}]},
      {"name": "Prefs", "components": [{"type": "SetPrefs", "fields": {"iam": {"ref": "Canvas/Iam"}}}]}]})";
    std::ofstream(folder / "scenes" / "demo scene2.json") << R"({"objects": [{"name": "World"}]})";
    auto registry = std::make_shared<TypeRegistry>();
    ui::registerTypes(*registry);
    lobby::registerTypes(*registry);
    EngineConfig c;
    c.registry = registry;
    c.contentDir = folder;
    c.configDir = folder / "config";
    c.seed = 1;
    c.captureLog = true;
    c.screenWidth = width;
    c.screenHeight = height;
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    gui = &ui::installGui(*engine);
    ASSERT_TRUE(engine->loadSceneNow("Start"));
  }
  static std::string introScene(int sec) {
    return R"([{"name": "Start", "components": [{"type": "intro", "fields": {"sec": )" + std::to_string(sec) +
           R"(, "guiSkin": {"fontSize": 20}}}]}])";
  }
  void runUntil(double seconds) {
    while (engine->time() + 1e-9 < seconds) engine->step();
  }
  const ui::GuiCall* lastCall(ui::GuiCallKind kind) const {
    for (const auto& c : gui->immediate().lastFrame())
      if (c.kind == kind) return &c;
    return nullptr;
  }

  std::filesystem::path folder;
  std::unique_ptr<Engine> engine;
  ui::GuiSystem* gui = nullptr;
};

TEST_F(StartScreens, WithATimerOfZeroTheStartScreenMovesOnInItsFirstFrame) {
  load(introScene(0));
  engine->step();
  EXPECT_EQ(engine->sceneName(), "Gender");
  EXPECT_TRUE(engine->log().contains("WaitAndPrint 0"));
}

TEST_F(StartScreens, TheTimerLogsTheTimeSinceStartAndLoadsBuildIndexOne) {
  load(introScene(2));
  runUntil(1.98);  // the last frame before 2 s
  EXPECT_EQ(engine->sceneName(), "Start");
  const ui::GuiCall* enter = lastCall(ui::GuiCallKind::Button);
  ASSERT_NE(enter, nullptr);
  EXPECT_EQ(enter->rect, (ui::GuiRect{565, 580, 150, 50}));
  EXPECT_EQ(enter->text, "ENTER");
  EXPECT_EQ(enter->fontSize, 20) << "drawn with the screen's skin";
  EXPECT_EQ(lastCall(ui::GuiCallKind::Label), nullptr) << "no notice before the button is pressed";
  runUntil(2.0);
  EXPECT_EQ(engine->sceneName(), "Gender");
  EXPECT_TRUE(engine->log().contains("WaitAndPrint 2"));
}

TEST_F(StartScreens, EnterLoadsAtOnceShowsTheNoticeAndTheTimerNeverFires) {
  load(introScene(10));
  runUntil(1.0);
  std::string error;
  ASSERT_TRUE(gui->clickAt(640, 605, error)) << error;
  engine->step();
  EXPECT_EQ(engine->sceneName(), "Gender") << "loaded at the end of the click's frame";
  const ui::GuiCall* notice = lastCall(ui::GuiCallKind::Label);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text, "LOADING...");
  EXPECT_EQ(notice->rect, (ui::GuiRect{605, 630, 70, 50}));
  runUntil(12);
  EXPECT_EQ(engine->log().countContaining("WaitAndPrint"), 0u);
  EXPECT_EQ(engine->log().countContaining("Loaded scene \"Gender\""), 1u);
}

// The keyboard's Return (and the keypad's Enter) presses ENTER: the same load at once and notice.
TEST_F(StartScreens, ReturnPressesEnter) {
  for (const char* key : {"Return", "Keypad Enter"}) {
    SCOPED_TRACE(key);
    load(introScene(10));
    runUntil(1.0);
    inputOf(*engine).queueKey(key, true);
    engine->step();
    EXPECT_EQ(engine->sceneName(), "Gender") << "loaded at the end of the key's frame";
    const ui::GuiCall* notice = lastCall(ui::GuiCallKind::Label);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, "LOADING...");
    runUntil(12);
    EXPECT_EQ(engine->log().countContaining("WaitAndPrint"), 0u);
    EXPECT_EQ(engine->log().countContaining("Loaded scene \"Gender\""), 1u);
  }
}

TEST_F(StartScreens, TheButtonSitsBelowTheMiddleOfScreensOfAnySize) {
  const struct {
    int w, h;
    ui::GuiRect enter;
  } cases[] = {
      {1280, 720, {565, 580, 150, 50}},
      {1000, 600, {425, 520, 150, 50}},
      {1281, 721, {565, 580, 150, 50}},  // halves in whole pixels
  };
  for (const auto& c : cases) {
    load(introScene(10), c.w, c.h);
    engine->step();
    const ui::GuiCall* enter = lastCall(ui::GuiCallKind::Button);
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->rect, c.enter) << c.w << "x" << c.h;
  }
}

TEST_F(StartScreens, EachGenderButtonStoresItsChoiceShowsTheNoticeAndLoadsTheWorld) {
  for (auto [op, sex] : {std::pair{"Man", "man"}, std::pair{"Woman", "woman"}}) {
    load(introScene(0));
    engine->step();
    ASSERT_EQ(engine->sceneName(), "Gender");
    engine->callOperationOn(*engine->find("Prefs"), op);
    EXPECT_EQ(engine->find("Canvas/Iam")->getComponent<ui::Text>()->text, "Loading...");
    engine->step();
    EXPECT_EQ(engine->sceneName(), "demo scene2");
    // Stored for later runs.
    EXPECT_EQ(Preferences(folder / "config").getString("Sex", "No Name"), sex);
  }
}

}  // namespace
}  // namespace quelmo
