// The mission controllers on small scenes of their own: the model choice, the first enemy, the kill
// line and the replacement rule, the command list, the way back, and the flak variant.

#include "common/KXStaticVariable.h"
#include "missions/KXGameController.h"
#include "missions/KXGameControllerOnHeliVsFlakScene.h"
#include "platform/ui/text.h"
#include "tests/missions/mission_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::HeliType;
using TarnHeliproject::KXGameController;
using TarnHeliproject::KXStaticVariable;

// What the kill line shows before any report; a test that still finds it knows that nothing has
// been written.
constexpr const char* kStartLine = "Destroy them all";

// The constructor writes the prefabs and the fixed scenes, mission() writes the variable one and
// starts the engine, and the test then sets the statics if it needs them and calls load(). That
// order matters, since the controller makes its choice when its scene starts.
class MissionControllerTest : public MissionFixture {
 protected:
  MissionControllerTest() {
    // The tag puts these among the enemies that are counted, and the capital "Heli" in their names
    // makes them helicopters for the replacement rule.
    for (const char* name : {"EnemyHeliCube", "EnemyHeliReal"})
      write(std::string("resources/T/") + name + ".json",
            std::string(R"({"object": {"name": ")") + name + R"(", "tag": "enemy"}})");
    // Only the Flak scene creates its player from these prefabs; Mission has both helicopters
    // placed beforehand.
    for (const char* name : {"PlayerReal", "PlayerCube"})
      write(std::string("resources/T/") + name + ".json",
            std::string(R"({"object": {"name": ")") + name + R"(", "tag": "Player"}})");
    scene("Start", "[]");
    scene("Other", "[]");
    scene("Flak", R"([
      {"name": "HeliStartingPos", "position": [3, 1, -4]},
      {"name": "Keys"},
      {"name": "GameController", "tag": "GameController", "components": [
        {"type": "KXGameControllerOnHeliVsFlakScene", "fields": {"_helyType": "cubeHeli",
         "KeyListPanel": {"ref": "Keys"}, "heliStartingPos": {"ref": "HeliStartingPos"},
         "playerHeliRealPrefab": "T/PlayerReal", "playerHeliCubesPrefab": "T/PlayerCube"}}]}])");
  }

  // The mission scene: two pre-placed player helicopters, the kill line, the spawn point, the key list
  // and `enemies` (more objects, JSON).
  void mission(const std::string& helyType, int instantiateHeli, bool atStart,
               const std::string& enemies = "") {
    // Both player helicopters are placed inactive, so which one flies is up to the controller.
    // Spawn is turned by 90 degrees so that a test can tell whether an enemy takes over its
    // rotation. `enemies` is pasted in behind the last object, so its text has to begin with a
    // comma.
    scene("Mission", R"([
      {"name": "HeliReal", "tag": "Player", "active": false},
      {"name": "HeliCube", "tag": "Player", "active": false},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "textEnemiesNumber", "components": [{"type": "RectTransform"},
          {"type": "Text", "fields": {"text": ")" +
                         std::string(kStartLine) + R"("}}]},
        {"name": "KeyListPanel", "components": [{"type": "RectTransform"}]}]},
      {"name": "Spawn", "position": [5, 40, 100], "rotation": [0, 90, 0]},
      {"name": "GameController", "tag": "GameController", "components": [{"type": "KXGameController", "fields": {
        "heliCube": {"ref": "HeliCube"}, "heliReal": {"ref": "HeliReal"}, "_helyType": ")" +
                         helyType + R"(",
        "enemyHeliSpawnPoint": {"ref": "Spawn"}, "enemyHeliPrefabApacheCube": "T/EnemyHeliCube",
        "enemyHeliPrefabReal": "T/EnemyHeliReal", "instantiateHeliEnemyAtStart": )" +
                         (atStart ? "true" : "false") + R"(, "instantiateHeli": )" +
                         std::to_string(instantiateHeli) + R"(,
        "KeyListPanel": {"ref": "Canvas/KeyListPanel"}}}]})" +
                         enemies + "]");
    // Start comes first and so gets build index 0, where the menu button leads. No mission is
    // loaded yet, which leaves room to set the statics.
    start({"Start", "Mission", "Flak", "Other"});
  }
  // Begins with the comma that mission() needs, so several results can simply be joined.
  static std::string enemy(const std::string& name) {
    return R"(, {"name": ")" + name + R"(", "tag": "enemy", "position": [0, 0, 50]})";
  }
  // Looked up at each call, because a load replaces the controller.
  KXGameController& controller() { return componentOf<KXGameController>(*engine, "GameController"); }
  std::string killLine() { return componentOf<ui::Text>(*engine, "textEnemiesNumber").text; }
  // What a dying enemy does: it tells the controller and destroys itself.
  void kill(const std::string& name) {
    SceneObject& dying = object(name);
    // The name is sent while the object still exists. The controller reports a second later, when
    // the dying enemy is gone and no longer counts as alive.
    object("GameController").sendMessage("gotEnemyDie", Value(dying.name()), Receiver::NotRequired);
    engine->destroy(dying);
  }
};

// In each case the menu's model differs from the scene's, so the helicopter that appears shows
// which of the two was used.
TEST_F(MissionControllerTest, TheModelIsTheMenusChoiceOnlyWhenTheSceneWasOpenedFromTheMenu) {
  struct Case {
    const char* name;
    bool fromMenu;
    HeliType menuModel;
    const char* sceneModel;
    const char* active;
  };
  const Case cases[] = {
      {"opened from the menu with the cube model", true, HeliType::cubeHeli, "realHeli", "HeliCube"},
      {"opened from the menu with the realistic model", true, HeliType::realHeli, "cubeHeli", "HeliReal"},
      {"opened another way", false, HeliType::cubeHeli, "realHeli", "HeliReal"},
      {"opened another way, the scene's cube model", false, HeliType::realHeli, "cubeHeli", "HeliCube"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mission(c.sceneModel, 0, false);
    {
      // mission() has started the engine whose statics are set here, and load() below starts the
      // controller that reads them; moved to either side, the values would miss it.
      Engine::Scope scope(*engine);
      KXStaticVariable::gotOpenSceneFromMainMenu() = c.fromMenu;
      KXStaticVariable::heliType() = c.menuModel;
    }
    load("Mission");
    // The sum rules out both and neither; the next check tells which one it is.
    EXPECT_EQ(countNamed("HeliReal") + countNamed("HeliCube"), 1u) << "exactly one player helicopter";
    EXPECT_EQ(countNamed(c.active), 1u);
  }
}

// Loading a scene does not clear the flag, and the controller goes by the flag, not by the scene
// that came before. The mission itself asks for realHeli, so the cube can only come from the old
// menu choice.
TEST_F(MissionControllerTest, AValueLeftFromAnEarlierMenuVisitStillChoosesTheModel) {
  mission("realHeli", 0, false);
  {
    Engine::Scope scope(*engine);
    KXStaticVariable::gotOpenSceneFromMainMenu() = true;  // a menu visit earlier in the run
    KXStaticVariable::heliType() = HeliType::cubeHeli;
  }
  load("Other");
  load("Mission");  // not from the menu this time
  EXPECT_EQ(countNamed("HeliCube"), 1u);
  EXPECT_EQ(countNamed("HeliReal"), 0u);
}

// instantiateHeli picks the prefab and then flips: 0 places the cube model and becomes 1, while 1
// and also 7 place the realistic one and become 0. With no enemy at the start the field keeps its
// value.
TEST_F(MissionControllerTest, TheFirstEnemyFollowsInstantiateHeliAndLandsAtTheSpawnPointUnturned) {
  struct Case {
    int instantiateHeli;
    bool atStart;
    const char* spawned;  // null: nothing
    int after;
  };
  const Case cases[] = {{0, true, "EnemyHeliCube", 1},
                        {1, true, "EnemyHeliReal", 0},
                        {7, true, "EnemyHeliReal", 0},
                        {0, false, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("instantiateHeli " + std::to_string(c.instantiateHeli) +
                 (c.atStart ? "" : ", no enemy at start"));
    mission("realHeli", c.instantiateHeli, c.atStart);
    load("Mission");
    // `spawned` may be null, so it is tested before a std::string is made from it, which is
    // undefined for a null pointer.
    EXPECT_EQ(countNamed("EnemyHeliCube"), c.spawned && std::string(c.spawned) == "EnemyHeliCube" ? 1u : 0u);
    EXPECT_EQ(countNamed("EnemyHeliReal"), c.spawned && std::string(c.spawned) == "EnemyHeliReal" ? 1u : 0u);
    EXPECT_EQ(controller().instantiateHeli, c.after);
    if (c.spawned) {
      const Transform& t = object(c.spawned).transform();
      EXPECT_NEAR(glm::distance(t.position(), Vec3(5, 40, 100)), 0.0f, 1e-4f);
      // A quaternion with w at 1 or -1 is no turn at all, hence the absolute value. The spawn
      // point's 90 degrees would give about 0.71.
      EXPECT_NEAR(std::abs(t.rotation().w), 1.0f, 1e-5f) << "not the spawn point's turn";
    }
    EXPECT_TRUE(errors().empty());
  }
}

TEST_F(MissionControllerTest, TheKillLineCountsWhatIsLeftAndTheLastHelicopterIsReplaced) {
  // `line` is the whole text expected after the report, and `newCubes` the number of helicopters
  // that report places.
  struct Case {
    const char* name;
    bool enemyAtStart;
    std::string enemies;
    const char* killed;
    const char* line;
    size_t newCubes;
  };
  // The number in the line is taken before a replacement arrives: with TankA and TankB left it
  // reads 2, although a new cube follows. In the last case helicopterish counts as alive but not
  // as a helicopter, so the line says 1 and a cube is placed all the same.
  const Case cases[] = {
      {"the only helicopter, two other enemies left", true, enemy("TankA") + enemy("TankB"), "EnemyHeliCube",
       "Destroy : EnemyHeliCube Alive Enemy : 2", 1},
      {"one of two helicopters, nothing else", false, enemy("HeliOne") + enemy("HeliTwo"), "HeliOne",
       "Destroy : HeliOne Alive Enemy : 1", 0},
      {"a tank while a helicopter flies", false, enemy("HeliOne") + enemy("TankA"), "TankA",
       "Destroy : TankA Alive Enemy : 1", 0},
      {"a name with \"heli\" in lower case does not count", false, enemy("helicopterish") + enemy("TankA"),
       "TankA", "Destroy : TankA Alive Enemy : 1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mission("realHeli", 0, c.enemyAtStart, c.enemies);
    load("Mission");
    // Taken before the kill: 1 in the first case, where the enemy from the start is a cube, and 0
    // in the others.
    const size_t cubesBefore = countNamed("EnemyHeliCube");
    kill(c.killed);
    // Stops just short of the one second wait; the 0.06 s further down brings the total to 1.02 s
    // and past it.
    runFor(0.96);
    EXPECT_EQ(killLine(), kStartLine) << "nothing before a second has passed";
    EXPECT_EQ(countNamed("EnemyHeliCube"), cubesBefore - (std::string(c.killed) == "EnemyHeliCube" ? 1 : 0));
    runFor(0.06);
    EXPECT_EQ(killLine(), c.line);
    // A killed cube is added back before comparing. In the first case that is 1 replacement + 1
    // killed = 1 before + 1 new. The replacement is a cube again, although instantiateHeli has
    // moved on to 1 by then.
    EXPECT_EQ(countNamed("EnemyHeliCube") + (std::string(c.killed) == "EnemyHeliCube" ? 1 : 0),
              cubesBefore + c.newCubes);
    if (c.newCubes) {
      EXPECT_NEAR(glm::distance(engine->find("EnemyHeliCube")->transform().position(), Vec3(5, 40, 100)),
                  0.0f, 1e-4f);
    }
    EXPECT_TRUE(errors().empty());
  }
}

// Both waits run out together, so the order of the reports decides the result. Had the first one
// stood, the line would name HeliOne and count 1, the tank alone.
TEST_F(MissionControllerTest, TwoDeathsInOneFrameGiveTwoReportsAndTheSecondStands) {
  mission("realHeli", 0, false, enemy("HeliOne") + enemy("HeliTwo") + enemy("Tank"));
  load("Mission");
  kill("HeliOne");
  kill("HeliTwo");
  runFor(1.02);
  // The first report found only the tank and placed a new helicopter; the second saw that one too.
  EXPECT_EQ(killLine(), "Destroy : HeliTwo Alive Enemy : 2");
  EXPECT_EQ(countNamed("EnemyHeliCube"), 1u);
  // Long enough for a further report, which would place a second cube if the rule ran again.
  runFor(2);
  EXPECT_EQ(countNamed("EnemyHeliCube"), 1u);
}

TEST_F(MissionControllerTest, ASceneChangeInsideTheWaitDropsTheReport) {
  mission("realHeli", 0, true, enemy("TankA"));
  load("Mission");
  kill("EnemyHeliCube");
  // Half of the wait has passed, so the report is still pending when the scene changes. The 2 s
  // after the load run well beyond the moment it was due.
  runFor(0.5);
  engine->loadScene("Other");
  runFor(2);
  EXPECT_EQ(engine->sceneName(), "Other");
  EXPECT_EQ(countNamed("EnemyHeliCube"), 0u) << "no replacement lands in the next scene";
  // The waiting routine ended with its scene instead of staying behind to touch objects that are
  // gone.
  EXPECT_EQ(engine->routineCount(), 0u);
  EXPECT_TRUE(errors().empty());
}

TEST_F(MissionControllerTest, TheCommandListButtonTogglesThePanelAndTheMenuButtonGoesToTheFirstScene) {
  for (const char* scene : {"Mission", "Flak"}) {
    SCOPED_TRACE(scene);
    mission("realHeli", 0, false);
    load(scene);
    SceneObject& controllerObject = object("GameController");
    // The panel has another name in each scene. The pointer is kept over both messages, so the
    // button has to switch one and the same object off and on.
    SceneObject* panel = std::string(scene) == "Mission" ? &object("KeyListPanel") : &object("Keys");
    // Receiver::Required, unlike in kill(): both controllers have to answer these buttons.
    controllerObject.sendMessage("gotButtonShowCommandList", Value(&controllerObject), Receiver::Required);
    EXPECT_FALSE(panel->activeSelf());
    controllerObject.sendMessage("gotButtonShowCommandList", Value(&controllerObject), Receiver::Required);
    EXPECT_TRUE(panel->activeSelf()) << "twice leaves the panel as it was";
    controllerObject.sendMessage("gotGoMainMenuButton", Value(&controllerObject), Receiver::Required);
    // The change of scene takes effect in the next frame, so one step is needed before the index
    // is read.
    engine->step();
    EXPECT_EQ(engine->sceneBuildIndex(), 0);
  }
}

// The statics ask for the realistic model with the flag on, while the scene's own field says
// cubeHeli. Finding PlayerCube shows that this controller goes by its field.
TEST_F(MissionControllerTest, TheFlakVariantPlacesItsOwnModelAndTakesNoKillReports) {
  mission("realHeli", 0, false);
  {
    Engine::Scope scope(*engine);
    KXStaticVariable::gotOpenSceneFromMainMenu() = true;
    KXStaticVariable::heliType() = HeliType::realHeli;  // the menu's choice, which this scene does not read
  }
  load("Flak");
  EXPECT_EQ(countNamed("PlayerCube"), 1u);
  EXPECT_EQ(countNamed("PlayerReal"), 0u);
  EXPECT_NEAR(glm::distance(object("PlayerCube").transform().position(), Vec3(3, 1, -4)), 0.0f, 1e-4f);
  // A dying enemy's report finds no receiver here and changes nothing.
  EXPECT_FALSE(object("GameController")
                   .sendMessage("gotEnemyDie", Value(std::string("FlakGun")), Receiver::NotRequired));
  // Twice the wait of the other controller, so a report that had been taken after all would have
  // placed its helicopter by now.
  runFor(2);
  EXPECT_EQ(countNamed("EnemyHeliCube"), 0u);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace quelmo::testing
