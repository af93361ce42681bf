// The demo menu's controller: its button table by exact object name, background and plain loads, the
// hidden multiplayer button, the quality toggles and the store page.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/KXStaticVariable.h"
#include "missions/KXMainMenuController.h"
#include "platform/ui/toggle.h"
#include "tests/missions/mission_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::HeliType;
using TarnHeliproject::KXMainMenuController;
using TarnHeliproject::KXStaticVariable;

// "Menu" has to stay first: menu() writes that scene with its objects and fills the scenes from
// index 1 on with empty lists.
const std::vector<std::string> kScenes = {
    "Menu",          "DemoHeliScene", "DemoHeliScene2D",        "DemoHeliVsFlak",
    "fakeHeliScene", "emptyScene",    "demoMultiplayerMainMenu"};

// Puts the menu scene together as JSON text for each case and gives the tests two ways in: click()
// calls the controller directly, while the toggle test goes through the pointer.
class MenuControllerTest : public MissionFixture {
 protected:
  // The menu: a controller, one plain object per button name and three quality toggles (in the
  // array order 0, 1, 2), each on as `on` says.
  void menu(const std::string& toggles = "false, false, false", const std::string& order = "0, 1, 2") {
    std::string objects = R"([{"name": "GameController", "tag": "GameController", "components": [
      {"type": "KXMainMenuController", "fields": {"qualityToggle": [)";
    std::string refs;
    // Picks the digits 0 to 2 out of `order` and skips everything else, so "1, 0, 2" gives
    // references to ToggleQ_1, ToggleQ_0 and ToggleQ_2 in that order.
    for (char i : order)
      if (i >= '0' && i <= '2')
        refs += std::string(refs.empty() ? "" : ", ") + R"({"ref": "Canvas/ToggleQ_)" + i + "\"}";
    objects += refs + "]}}]}";
    // The last three names belong to no button of the table; they are there for the test of names
    // that must do nothing.
    for (const char* name :
         {"ButtonGameHeliReal", "ButtonGameCubeHeli", "ButtonDemo2D", "ButtonGoToHeliVsFlak",
          "ButtonDemo2DFakeHeli", "ButtonEmptyScene", "ButtonGoToMultiplayer", "ButtonQuibrel",
          "buttongamehelireal", "ButtonGameHeliReal ", "ButtonOther"})
      objects += std::string(R"(, {"name": ")") + name + "\"}";
    objects += R"(, {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)";
    std::vector<std::string> on;
    // Cuts `toggles` at its commas. A piece may keep its leading blank, which JSON allows before a
    // value. Three values are needed: a missing one gives an empty piece and with it a scene that
    // does not parse.
    for (size_t i = 0, start = 0; i < 3; ++i) {
      size_t comma = toggles.find(',', start);
      on.push_back(toggles.substr(start, comma - start));
      start = comma == std::string::npos ? toggles.size() : comma + 1;
    }
    // The toggles are created in the order 0, 1, 2 whatever `order` says; that argument changes
    // only the controller's array. Their left edges fall at x 100, 250 and 400.
    for (int i = 0; i < 3; ++i) {
      const int x = 100 + i * 150;
      objects += std::string(i ? ", " : "") + R"({"name": "ToggleQ_)" + std::to_string(i) +
                 R"(", "position": [)" + std::to_string(x) + R"(, 100, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 40]}},
        {"type": "Image"}, {"type": "Toggle", "fields": {"isOn": )" +
                 on[static_cast<size_t>(i)] + R"(}},
        {"type": "KXUIButtonMessageForUUI", "fields": {"functionToCall": "setQuality", "wantAutoFind": true}}]})";
    }
    objects += "]}]";
    // The scene files are written before the engine starts with their names, and the menu is
    // loaded last.
    scene("Menu", objects);
    for (size_t i = 1; i < kScenes.size(); ++i) scene(kScenes[i], "[]");
    start(kScenes);
    load("Menu");
  }
  // Hands the button object to the controller's operation, with no pointer involved. The lookup
  // goes through anyNamed because the multiplayer button is hidden and still has to be clickable
  // here. A failed ASSERT leaves only this helper, not the test that called it.
  void click(const std::string& button) {
    SceneObject* o = anyNamed(button);
    ASSERT_NE(o, nullptr) << button;
    engine->callOperation(componentOf<KXMainMenuController>(*engine, "GameController"), "gotButtonClick",
                          Value(o));
  }
  // Opens a Scope on the engine before touching KXStaticVariable, as statics() does; keep the
  // accessors inside it. Call this after menu(), which starts the engine.
  void setStatics(bool fromMenu, HeliType type) {
    Engine::Scope scope(*engine);
    KXStaticVariable::gotOpenSceneFromMainMenu() = fromMenu;
    KXStaticVariable::heliType() = type;
  }
  std::pair<bool, HeliType> statics() {
    Engine::Scope scope(*engine);
    return {KXStaticVariable::gotOpenSceneFromMainMenu(), KXStaticVariable::heliType()};
  }
};

TEST_F(MenuControllerTest, TheMultiplayerButtonIsHiddenWhenTheMenuStarts) {
  menu();
  // Null here means hidden, not destroyed: click() still finds this button in the next test.
  EXPECT_EQ(engine->find("ButtonGoToMultiplayer"), nullptr);
  EXPECT_NE(engine->find("ButtonEmptyScene"), nullptr);
}

TEST_F(MenuControllerTest, EachButtonOpensItsSceneInTheBackgroundOrAtOnce) {
  // `background` tells a load that lets the menu run on from one that switches at once.
  // `writesModel` tells whether the button records the menu's choice in the statics, and `model`
  // is then the value expected.
  struct Case {
    const char* button;
    const char* scene;
    bool background;
    bool writesModel;
    HeliType model;
  };
  const Case cases[] = {
      {"ButtonGameHeliReal", "DemoHeliScene", true, true, HeliType::realHeli},
      {"ButtonGameCubeHeli", "DemoHeliScene", true, true, HeliType::cubeHeli},
      {"ButtonDemo2D", "DemoHeliScene2D", true, false, {}},
      {"ButtonGoToHeliVsFlak", "DemoHeliVsFlak", false, false, {}},
      {"ButtonDemo2DFakeHeli", "fakeHeliScene", false, false, {}},
      {"ButtonEmptyScene", "emptyScene", false, false, {}},
      {"ButtonGoToMultiplayer", "demoMultiplayerMainMenu", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    menu();
    // What another menu visit left: only the mission buttons write it.
    const HeliType earlier = c.model == HeliType::cubeHeli ? HeliType::realHeli : HeliType::cubeHeli;
    // The statics begin with the flag off and the model the button does not choose, realHeli for
    // the cube button for example, so a value that was written can be told from one left over.
    setStatics(false, earlier);
    click(c.button);
    engine->step();
    EXPECT_EQ(engine->sceneName(), c.background ? "Menu" : c.scene)
        << (c.background ? "the menu keeps running while the scene loads" : "a plain load switches at once");
    // A background load takes a number of frames that is not fixed. The loop ends as soon as the
    // scene changes, and the limit of 30 turns a load that never finishes into a failed check
    // below instead of a hang.
    for (int i = 0; i < 30 && engine->sceneName() == "Menu"; ++i) engine->step();
    EXPECT_EQ(engine->sceneName(), c.scene);
    // Read after the switch, so the choice also has to survive the change of scene, where a
    // mission looks for it.
    const auto [fromMenu, model] = statics();
    EXPECT_EQ(fromMenu, c.writesModel);
    EXPECT_EQ(model, c.writesModel ? c.model : earlier);
  }
}

TEST_F(MenuControllerTest, NamesThatDifferByCaseOrATrailingBlankDoNothing) {
  for (const char* name : {"buttongamehelireal", "ButtonGameHeliReal ", "ButtonOther"}) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    menu();
    setStatics(false, HeliType::realHeli);
    click(name);
    // As many frames as the wait in the test above allows, so a background load started by mistake
    // would have time to show.
    engine->run(30);
    EXPECT_EQ(engine->sceneName(), "Menu");
    EXPECT_EQ(statics(), std::make_pair(false, HeliType::realHeli));
    EXPECT_TRUE(errors().empty());
  }
}

// The controller goes through its toggle array and each one that is on sets the level, so a later
// entry overrides an earlier one. With 0 and 1 on in the order 1, 0, 2 the level goes to 1 and
// then to 0; going by the names would leave 1.
TEST_F(MenuControllerTest, QualityTogglesThatAreOnSetTheLevelTheLastOneWinsAndTheLevelIsLogged) {
  struct Case {
    const char* on;
    const char* order;
    int expected;
  };
  const Case cases[] = {
      {"false, false, false", "0, 1, 2", 3},  // none on: the level stays
      {"true, false, false", "0, 1, 2", 0},  {"false, true, false", "0, 1, 2", 1},
      {"false, false, true", "0, 1, 2", 2},  {"true, false, true", "0, 1, 2", 2},
      {"true, true, false", "1, 0, 2", 0},  // the array's order, not the names'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.on) + " in the order " + c.order);
    menu(c.on, c.order);
    // No toggle stands for 3, so a level still at 3 means that nothing set it.
    engine->setQualityLevel(3);
    // The argument is the controller's own object, not a toggle: the result has to come from the
    // state of the toggles.
    engine->callOperation(componentOf<KXMainMenuController>(*engine, "GameController"), "setQuality",
                          Value(&object("GameController")));
    EXPECT_EQ(engine->qualityLevel(), c.expected);
    EXPECT_TRUE(engine->log().contains("Quality ------------> : " + std::to_string(c.expected)));
  }
}

TEST_F(MenuControllerTest, ClickingAToggleSwitchesItBeforeItsBridgeSetsTheQuality) {
  menu();
  engine->setQualityLevel(3);
  // Every toggle starts off. Had the bridge called setQuality before the toggle switched, none
  // would be on and the level would stay at 3.
  gui->pointerDown(0, Vec2(420, 120));  // ToggleQ_2: x 400..500, y 100..140 from the bottom left
  engine->step();
  gui->pointerUp(0, Vec2(420, 120));
  engine->step();
  EXPECT_TRUE(componentOf<ui::Toggle>(*engine, "ToggleQ_2").isOn);
  EXPECT_EQ(engine->qualityLevel(), 2);
  gui->pointerDown(0, Vec2(120, 120));  // ToggleQ_0 too: ToggleQ_2 comes later and still wins
  engine->step();
  gui->pointerUp(0, Vec2(120, 120));
  engine->step();
  EXPECT_EQ(engine->qualityLevel(), 2);
  // One line for each click, the second with the same level: the report is written even when the
  // level does not change.
  EXPECT_EQ(engine->log().countContaining("Quality ------------> : 2"), 2u);
}

// The store page opens through the desktop's opener; a stand-in opener first on PATH writes down the
// address it was given.
class StorePageTest : public MenuControllerTest {
 protected:
  void SetUp() override {
    bin = folder / "bin";
    std::filesystem::create_directories(bin);
    // The script writes to a temporary name and then renames it, so the file opened() waits for
    // appears with its whole content and cannot be read half written.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (folder / "opened").string()
                                    << ".tmp'\nmv '" << (folder / "opened").string() << ".tmp' '"
                                    << (folder / "opened").string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    oldPath = path ? path : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  }
  // PATH belongs to the whole process; left changed, it would send later tests to this folder too.
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
  // What the opener was given; empty when it has not run within a few seconds.
  std::string opened() {
    // The opener runs as a process of its own, so its file may come late. 100 waits of 50 ms give
    // it 5 s; without the file the stream fails to open and the result is an empty string.
    for (int i = 0; i < 100 && !std::filesystem::exists(folder / "opened"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(folder / "opened");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path bin;
  std::string oldPath;
};

TEST_F(StorePageTest, TheStoreButtonOpensTheConfiguredAddress) {
  // The setting is written before the menu starts. The query part with its "?" and "=" has to
  // reach the opener unchanged, as one argument.
  write("config/store.json", R"({"address": "https://store.example.org/quelmo?from=menu"})");
  menu();
  click("ButtonQuibrel");
  EXPECT_EQ(opened(), "https://store.example.org/quelmo?from=menu");
  EXPECT_EQ(engine->sceneName(), "Menu");
  EXPECT_TRUE(errors().empty());
}

TEST_F(StorePageTest, WithoutASettingTheDefaultAddressOpens) {
  menu();
  click("ButtonQuibrel");
  EXPECT_EQ(opened(), "https://quelmo.example/store");
}

TEST_F(StorePageTest, ABadSettingOrAddressIsNamedAndOpensNothing) {
  // `file` is the whole text of store.json and `says` a part of the message expected for it. The
  // last text breaks off in the middle, and there only the file's name is looked for.
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {R"({"adress": "https://store.example.org"})", "unknown key \"adress\""},
      {R"({"address": 7})", "\"address\" must be a string"},
      {R"({"address": "file:///etc/passwd"})", "not an http or https address"},
      {R"({"address": )", "store.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write("config/store.json", c.file);
    menu();
    click("ButtonQuibrel");
    EXPECT_FALSE(std::filesystem::exists(folder / "opened"));
    EXPECT_EQ(engine->log().countContaining(c.says), 1u);
    // The same line is expected once in every case, so the counts hold only because menu() begins
    // each case with a new log.
    EXPECT_EQ(engine->log().countContaining("The store page is not opened"), 1u);
  }
}

}  // namespace
}  // namespace quelmo::testing
