// The shipped scenes as the game runs them headless (the game's own engine set-up and content): every
// scene of the build list for 20 s of game time with no error, the demo menu's cards, the missions,
// the pause menu, the wreck notice and the ways in and out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/script.h"
#include "helicopter/KXCamerasControl.h"
#include "helicopter/KXHeliDamageControl.h"
#include "helicopter/KXHelicopterScript.h"
#include "missions/KXGameController.h"
#include "missions/KXWreckNotice.h"
#include "platform/render/render_system.h"
#include "platform/scene/json_file.h"
#include "platform/ui/text.h"
#include "tests/support/engine_lookup.h"
#include "tests/missions/shipped_game.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {
namespace {

// Feeds the parameterized suite below, so it runs before any test does. A list that can't be read,
// or has no scenes entry, gives an empty vector and the reason is dropped; no scene cases are
// generated then.
std::vector<std::string> buildList() {
  std::string error;
  auto json = readJsonFile(sourceContentFolder() / "build.json", error);
  std::vector<std::string> out;
  if (json && json->contains("scenes"))
    for (const auto& s : (*json)["scenes"]) out.push_back(s.get<std::string>());
  return out;
}

class BuildListScene : public ::testing::TestWithParam<std::string> {};

TEST_P(BuildListScene, RunsTwentySecondsOfGameTimeWithoutAnError) {
  // The coarser step of 1/30 s plays the 20 s in about 600 steps, where the default 1/50 s would
  // need 1000.
  Game game(GetParam(), "[]", false, 1.0 / 30.0);
  game.runTo(20);
  // Exactly one load also shows that the scene didn't restart or come back during the run. The
  // closing quote is part of the searched text, so DemoHeliScene doesn't match DemoHeliScene2D.
  EXPECT_EQ(game.logged("Loaded scene \"" + GetParam() + "\""), 1u);
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

INSTANTIATE_TEST_SUITE_P(Shipped, BuildListScene, ::testing::ValuesIn(buildList()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n;
                           // Test names may hold only letters, digits and underscores, so "demo
                           // scene2" becomes demo_scene2. Names must stay unique after this, so
                           // two scenes may not differ in replaced characters alone. The cast is
                           // needed because isalnum() is undefined for negative char values.
                           for (char c : info.param)
                             n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

TEST(DemoMenu, EachCardOpensItsScene) {
  struct Case {
    const char* card;
    const char* scene;
  };
  // The first two cards open the same scene, so this table can't tell which helicopter model was
  // chosen; the mission test with the cube model covers that.
  const Case cases[] = {
      {"ButtonGameHeliReal", "DemoHeliScene"},
      {"ButtonGameCubeHeli", "DemoHeliScene"},
      {"ButtonDemo2D", "DemoHeliScene2D"},
      {"ButtonGoToHeliVsFlak", "DemoHeliVsFlak"},
      {"ButtonDemo2DFakeHeli", "fakeHeliScene"},
      {"ButtonEmptyScene", "emptyScene"},
      {"ButtonOnlineWorld", "demoMultiplayerMainMenu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    // Each card gets an engine of its own, so no choice carries over from the card before. The
    // script clicks the button by its object name half a second in.
    Game game("Menu", std::string(R"([{"at": 0.5, "click": ")") + c.card + "\"}]");
    // One frame passes before the check, as the button need only be hidden once the menu has run.
    game.engine->step();
    EXPECT_EQ(game.find("ButtonGoToMultiplayer"), nullptr) << "hidden";
    // Returns when the scene is reached or after 3 s, whichever is first, so the name still has to
    // be checked.
    game.runUntilScene(c.scene, 3);
    EXPECT_EQ(game.engine->sceneName(), c.scene);
    EXPECT_TRUE(game.errors.empty()) << game.allErrors();
  }
}

TEST(DemoMenu, TheQualityTogglesSetTheLevelAndSayIt) {
  // The stops at 0.8, 1.2 and 1.8 s each fall after one more click: Q_1 on, then Q_0 on as well,
  // then Q_1 off again.
  Game game("Menu", R"([{"at": 0.5, "click": "ToggleQ_1"}, {"at": 1.0, "click": "ToggleQ_0"},
                        {"at": 1.5, "click": "ToggleQ_1"}])");
  game.runTo(0.8);
  EXPECT_EQ(game.engine->qualityLevel(), 1);
  game.runTo(1.2);
  EXPECT_EQ(game.engine->qualityLevel(), 1) << "Q_1 comes after Q_0 in the list and wins";
  game.runTo(1.8);
  EXPECT_EQ(game.engine->qualityLevel(), 0) << "with Q_1 off, Q_0 is the last one on";
  // One line for each click, including the second, which left the level as it was. A line written
  // while the menu loads would make it four.
  EXPECT_EQ(game.logged("Quality ------------> : "), 3u);
  EXPECT_EQ(componentOf<ui::Text>(*game.engine, "Current").text, "QUALITY 0  FASTEST");
}

TEST(DemoMenu, TheStartFlowReachesTheMenuAndTheOnlinePageLeadsIntoTheWorld) {
  // Return leaves the start screen, and the click at 1.5 s is meant for the page after it, so that
  // page must be up by then.
  Game start("StartScreen",
             R"([{"at": 0.5, "key": "Return", "down": true}, {"at": 0.6, "key": "Return", "down": false},
                                {"at": 1.5, "click": "SinglePlayer"}])");
  start.runUntilScene("GenderChoice", 2);
  ASSERT_EQ(start.engine->sceneName(), "GenderChoice");
  // The limit counts from the moment of arrival at the previous scene, not from the start of the
  // run.
  start.runUntilScene("Menu", 2);
  EXPECT_EQ(start.engine->sceneName(), "Menu");
  EXPECT_TRUE(start.errors.empty()) << start.allErrors();

  // The online page is opened directly, once for each way out, because a click on either button
  // leaves it.
  Game page("demoMultiplayerMainMenu", R"([{"at": 0.5, "click": "BackButton"}])");
  page.runUntilScene("Menu", 2);
  EXPECT_EQ(page.engine->sceneName(), "Menu");
  Game join("demoMultiplayerMainMenu", R"([{"at": 0.5, "click": "JoinAsWoman"}])");
  join.runUntilScene("demo scene2", 2);
  EXPECT_EQ(join.engine->sceneName(), "demo scene2");
}

TEST(HelicopterMission, FromTheMenuTheCubeModelFliesAndEachKillIsReported) {
  Game game("Menu", R"([{"at": 0.5, "click": "ButtonGameCubeHeli"}])");
  game.runUntilScene("DemoHeliScene", 3);
  ASSERT_EQ(game.engine->sceneName(), "DemoHeliScene");
  // The clock runs on from the menu, so the wait is added to its current value. It gives the new
  // mission half a second to put its helicopters in place.
  game.runTo(game.engine->clockTime() + 0.5);
  ASSERT_NE(game.find("HeliCube"), nullptr);
  EXPECT_EQ(game.find("HeliReal"), nullptr);
  EXPECT_EQ(game.find("HeliCube")->tag(), "Player");
  SceneObject* enemy = game.find("EnemyHeliCube");
  ASSERT_NE(enemy, nullptr) << "the first enemy helicopter";
  // The tolerance is wide because the enemy may have been flying since it appeared.
  EXPECT_NEAR(
      glm::distance(enemy->transform().position(), game.find("EnemySpawnPoint")->transform().position()),
      0.0f, 60.0f);
  // One is taken off for the enemy helicopter, which carries the same tag. It is counted before
  // the kill, since the kill line is expected to give the number of ground enemies alone.
  const size_t groundEnemies = game.engine->findAllWithTag("enemy").size() - 1;
  // Damage goes straight to the enemy without a shot; even 0.1 is enough to destroy it.
  enemy->sendMessage("ApplyDamage", Value(0.1f), Receiver::Required);
  game.runTo(game.engine->clockTime() + 1.1);
  EXPECT_EQ(componentOf<ui::Text>(*game.engine, "textEnemiesNumber").text,
            "Destroy : EnemyHeliCube Alive Enemy : " + std::to_string(groundEnemies));
  // The replacement has the same name, so it is looked up anew; the old pointer must not be used
  // after the kill.
  EXPECT_NE(game.find("EnemyHeliCube"), nullptr) << "a new enemy helicopter replaces the last one";
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

// A newcomer's kill: lift off, let the enemy helicopter come and hover 60 units ahead, sink a little to
// its height and fire the machine gun (E).
TEST(HelicopterMission, TheMachineGunBringsDownTheEnemyHelicopterAndTheKillLineSaysSo) {
  // W climbs from 15 to 20 s, S sinks for one second at 33 s, and E is held for 0.1 s at 40 s. The
  // times are tuned to the enemy's approach, so a change in flight behaviour or spawn position can
  // make the burst miss.
  Game game("DemoHeliScene", R"([{"at": 15, "key": "W", "down": true}, {"at": 20, "key": "W", "down": false},
                                 {"at": 33, "key": "S", "down": true}, {"at": 34, "key": "S", "down": false},
                                 {"at": 40, "key": "E", "down": true}, {"at": 40.1, "key": "E", "down": false}])");
  // Stops just before the trigger is pulled, to check the range first; a failure here means the
  // approach went wrong and not the gun.
  game.runTo(39.9);
  SceneObject* enemy = game.find("EnemyHeliCube");
  ASSERT_NE(enemy, nullptr);
  EXPECT_LT(glm::distance(enemy->transform().position(),
                          objectNamed(*game.engine, "HeliReal").transform().position()),
            70.0f)
      << "the enemy came to the player";
  game.runTo(41.5);
  // The log line carries the damage, 5, and must appear once: the short press fired a single hit.
  EXPECT_EQ(game.logged("KXDestructibleTargetController --> ###ApplyDamage### : 5"), 1u)
      << "one bullet, one kill";
  EXPECT_EQ(componentOf<ui::Text>(*game.engine, "textEnemiesNumber").text,
            "Destroy : EnemyHeliCube Alive Enemy : 2");
  ASSERT_NE(game.find("EnemyHeliCube"), nullptr) << "and the next one is on its way";
  // Both helicopters share a name, so the position tells them apart: the one shot down was within
  // 70 units of the player, the new one is still far out.
  EXPECT_GT(game.find("EnemyHeliCube")->transform().position().z, 300.0f);
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

TEST(HelicopterMission, AWreckSaysSoAndTheLevelStartsAgain) {
  Game game("DemoHeliScene");
  game.runTo(1);
  auto& notice = componentOf<TarnHeliproject::KXWreckNotice>(*game.engine, "WreckNotice");
  EXPECT_FALSE(notice.shown());
  SceneObject& heli = objectNamed(*game.engine, "HeliReal");
  // Wrecks the helicopter directly at its own position, so the case needs no crash flight and the
  // moment is known: 1 s on the clock.
  heli.getComponent<TarnHeliproject::KXHeliDamageControl>()->wreck(heli.transform().position(), kVecUp);
  game.runTo(2);
  EXPECT_TRUE(notice.shown());
  ASSERT_NE(game.find("Banner"), nullptr);
  const std::string countdown = componentOf<ui::Text>(*game.engine, "Countdown").text;
  // One second after the wreck the remaining time is close to a whole number, so a step more or
  // less may round it to either text.
  EXPECT_TRUE(countdown == "the mission starts again in 5 s" ||
              countdown == "the mission starts again in 6 s")
      << countdown;
  // That is 6.5 s after the wreck, which leaves some room after the countdown.
  game.runTo(7.5);
  // The first of the two is the load made by the Game constructor, whose log listener is already
  // in place by then.
  EXPECT_EQ(game.logged("Loaded scene \"DemoHeliScene\""), 2u) << "the level reloaded";
  // The reload replaced every object, so the notice and helicopter references from above are no
  // longer used; these checks search by name.
  EXPECT_EQ(game.find("Banner"), nullptr) << "a fresh start";
  EXPECT_NE(game.find("HeliReal"), nullptr);
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

TEST(HelicopterMission, TouchPlayersGetTheKeyListAndTheWayOutFromButtons) {
  // The last argument turns touch mode on. The stops at 0.3, 1.0 and 2.0 s lie before, between and
  // after the two clicks.
  Game game("DemoHeliScene", R"([{"at": 0.5, "click": "KeysButton"}, {"at": 1.5, "click": "ExitButton"}])",
            true);
  game.runTo(0.3);
  EXPECT_NE(game.find("TouchControls"), nullptr);
  EXPECT_EQ(game.find("KeyListPanel"), nullptr) << "hidden on a phone until asked for";
  game.runTo(1.0);
  EXPECT_NE(game.find("KeyListPanel"), nullptr);
  game.runTo(2.0);
  // Index 0 is the first scene of the build list, so moving the start screen from that place would
  // break this check.
  EXPECT_EQ(game.engine->sceneBuildIndex(), 0) << "back to the start screen";
}

TEST(FlakValley, ThePlayersHelicopterStandsAtItsPlaceAmongEightGuns) {
  Game game("DemoHeliVsFlak");
  // No key is pressed, so after 8 s the helicopter must still be standing where it was placed,
  // within one unit.
  game.runTo(8);
  SceneObject* heli = game.engine->findWithTag("Player");
  ASSERT_NE(heli, nullptr);
  // A prefix test: rfind() from position 0 can match only at the start, so a suffix on the name is
  // allowed.
  EXPECT_EQ(heli->name().rfind("KXHelicopterSP", 0), 0u);
  EXPECT_NEAR(glm::distance(heli->transform().position(), Vec3(0, 0.2f, 0)), 0.0f, 1.0f);
  size_t guns = 0;
  // Other objects may carry the enemy tag as well, so the guns are picked out by name.
  for (SceneObject* o : game.engine->findAllWithTag("enemy"))
    if (o->name().find("FlakGun") != std::string::npos) ++guns;
  EXPECT_EQ(guns, 8u);
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

TEST(SideOnMission, TheHelicopterFliesInOnePlaneUnderItsCeilingAndTheCameraFollows) {
  // The rotor spools up by itself in about 15 s; then W lifts off and Up flies ahead.
  Game game("DemoHeliScene2D",
            R"([{"at": 15, "key": "W", "down": true}, {"at": 40, "key": "W", "down": false},
                                   {"at": 24, "key": "Up", "down": true}, {"at": 32, "key": "Up", "down": false}])");
  game.runTo(0.5);
  SceneObject& heli = objectNamed(*game.engine, "HeliReal");
  EXPECT_TRUE(heli.getComponent<TarnHeliproject::KXHelicopterScript>()->is2DGame);
  EXPECT_TRUE(heli.getComponent<TarnHeliproject::KXCamerasControl>()->is2DGame);
  float highest = 0, farthest = 0, depth = 0;
  // Steps by hand instead of calling runTo(), because the limits must hold in every frame from 0.5
  // to 40 s and not just at the end.
  while (game.engine->clockTime() < 40) {
    game.engine->step();
    const Vec3 p = heli.transform().position();
    highest = std::max(highest, p.y);
    farthest = std::max(farthest, p.x);
    // The absolute value catches a drift to either side of the plane z = 0.
    depth = std::max(depth, std::abs(p.z));
  }
  EXPECT_GT(farthest, 40.0f) << "flew ahead along the line";
  EXPECT_LT(depth, 0.05f) << "kept in its plane";
  // Without this lower bound a helicopter that never took off would pass the ceiling check below.
  EXPECT_GT(highest, 20.0f);
  // The ceiling is 70; the extra 0.01 is for rounding.
  EXPECT_LE(highest, 70.01f) << "the 2D ceiling";
  const Vec3 cam = objectNamed(*game.engine, "camera2D").transform().position();
  // The camera may trail the helicopter by up to 5 units along the line, while its distance from
  // the plane stays fixed.
  EXPECT_NEAR(cam.x, heli.transform().position().x, 5.0f);
  EXPECT_NEAR(cam.z, -48.0f, 0.01f);
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

TEST(FlyPast, TheHelicoptersFlyByThenTheSceneEndsAndTheMenuReturns) {
  Game game("fakeHeliScene");
  // Kept as a copy, so it still holds the starting place after the helicopter has moved.
  const Vec3 start = objectNamed(*game.engine, "Lead").transform().position();
  game.runTo(12);
  EXPECT_GT(glm::distance(objectNamed(*game.engine, "Lead").transform().position(), start), 300.0f);
  // The end panel must be hidden at 12 s and shown by 27 s, which brackets the end of the fly-past
  // without fixing the exact moment.
  EXPECT_EQ(game.find("EndPanel"), nullptr);
  game.runTo(27);
  EXPECT_NE(game.find("EndPanel"), nullptr);
  // Nothing is clicked: the scene has to return by itself, at the latest 40 s into the run.
  game.runUntilScene("Menu", 13);
  EXPECT_EQ(game.engine->sceneName(), "Menu");
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

TEST(PauseMenu, TheFreeFlightScenePausesAndLeadsBackToTheMenu) {
  // The script follows the clock that runs on in a pause, so the second click still arrives at 3 s
  // although game time stopped at 1 s.
  Game game("emptyScene", R"([{"at": 1, "click": "PauseButton"}, {"at": 3, "click": "MenuButton"}])");
  game.runTo(2);
  EXPECT_TRUE(game.engine->paused());
  // The clock shows 2 s here while game time stays at about 1 s; the tolerance of 0.05 is two and
  // a half steps.
  EXPECT_NEAR(game.engine->time(), 1.0, 0.05) << "game time stands still";
  // Searches from 2 to 4 s on the clock, which includes the click at 3 s.
  game.runUntilScene("Menu", 2);
  EXPECT_EQ(game.engine->sceneName(), "Menu");
  // The pause must not follow the player into the menu, or the menu would stand still.
  EXPECT_FALSE(game.engine->paused());
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

}  // namespace
}  // namespace quelmo::testing
