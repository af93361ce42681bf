// Bombs: one drop per press of X (held or not) and per 0.4 s, `_canShoot` stopping and allowing both the
// key and the touch drop, the chat field keeping X, the push along the bomb's own down axis, and the
// explosions of one bomb that touches the ground and then two destructible objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/weapons/weapons_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXBombLauncher;
using TarnHeliproject::KXBombTraiectory;

// The launch point hangs one unit below the bomber, so a bomb starts at height 30 - 1 = 29.
const std::string kBomber = R"({"name": "Bomber", "tag": "Player", "position": [0, 30, 0], "components": [
    {"type": "KXBombLauncher", "fields": {"bomb": "Weapons/Bomb", "bombLaunchPoint": {"ref": "Bomber/Drop"},
                                          "isLaucherActive": true}}],
  "children": [{"name": "Drop", "position": [0, -1, 0]}]})";

class BombTest : public WeaponsFixture {
 protected:
  KXBombLauncher& launcher() const { return get<KXBombLauncher>("Bomber"); }
  // Counts the bombs that exist now, not those ever dropped, so the number falls again when a bomb
  // ends.
  size_t bombs() const { return engine->findObjectsOfType<KXBombTraiectory>().size(); }
};

TEST_F(BombTest, HeldXDropsOnceAndANewPressAfterTheWaitDropsTheNext) {
  load("[" + kGround + "," + kBomber + "]");
  input().queueKey("X", true);
  runUntil(0.39);
  EXPECT_EQ(bombs(), 0u) << "the drop waits 0.4 s";
  runUntil(1.5);
  EXPECT_EQ(bombs(), 1u) << "holding X drops no second bomb";
  // The bomb has been falling for about 1.1 s by now, hence the wide tolerance below 29.
  EXPECT_NEAR(obj("Bomb").transform().position().y, 29, 12) << "it left from under the bomber";
  // The key must come up first; otherwise the next press would be a continued hold and drop
  // nothing.
  input().queueKey("X", false);
  press("X");
  runUntil(2.0);
  EXPECT_EQ(bombs(), 2u);
  expectNoErrors();
}

TEST_F(BombTest, CanShootStopsTheKeyAndTheTouchDropAndAllowsThemAgain) {
  // Each pass loads its scene again, so the count starts from no bombs for the touch drop too.
  for (bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "key X" : "touch");
    load("[" + kGround + "," + kBomber + "]");
    auto drop = [&] {
      if (byKey)
        press("X");
      else
        obj("Bomber").sendMessage("MUI_Bomb", Value(&obj("Bomber")));
      // Half a second outlasts the 0.4 s wait, so a drop that was allowed has happened by the time
      // bombs are counted.
      runUntil(engine->time() + 0.5);
    };
    obj("Bomber").sendMessage("_canShoot", Value(false));
    drop();
    EXPECT_EQ(bombs(), 0u);
    obj("Bomber").sendMessage("_canShoot", Value(true));
    drop();
    EXPECT_EQ(bombs(), 1u);
  }
}

TEST_F(BombTest, TheChatFieldKeepsXButNotTheTouchButton) {
  load("[" + kGround + "," + kBomber + "]");
  ui::Gui::setChatOpen(true);
  press("X");
  runUntil(0.6);
  EXPECT_EQ(bombs(), 0u) << "typing an x drops nothing";
  launcher().MUI_Bomb();
  runUntil(1.2);
  EXPECT_EQ(bombs(), 1u);
}

TEST_F(BombTest, ABombIsPushedAlongItsOwnDownAxis) {
  // There is no ground here, so the bomb touches nothing and its untouched lifetime can be checked
  // at the end.
  load("[" + kBomber + "]");
  // A quarter turn about z takes down, (0, -1, 0), to (1, 0, 0). The push then shows in x and
  // gravity in y, while on an upright bomber both would act along y.
  obj("Bomber").transform().setRotation(eulerToQuat({0, 0, 90}));  // rolled: its down is world +x
  launcher().MUI_Bomb();
  runUntil(0.45);
  ASSERT_EQ(bombs(), 1u);
  runUntil(1.45);
  const Vec3 v = get<physics::Rigidbody>("Bomb").velocity();
  // 100 / 60 gives about 1.67 units per second after one second, well inside the bounds of 1.0 and
  // 2.5.
  EXPECT_GT(v.x, 1.0f) << "100 on a mass of 60 for a second";
  EXPECT_LT(v.x, 2.5f);
  EXPECT_LT(v.y, -8.0f) << "and it falls";
  runUntil(9.5);
  EXPECT_EQ(bombs(), 0u) << "gone 9 s after it started without touching anything";
}

TEST_F(BombTest, GroundThenTwoDestructiblesWithinTheBombsLastSecondsMakeThreeExplosionsAndTwoLargeOnes) {
  load("[" + kGround + R"(,
    {"name": "Bomb", "template": "Weapons/Bomb", "position": [0, 1, 0]},
    {"name": "DepotA", "tag": "destructible", "position": [20, 1, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "DepotB", "tag": "destructible", "position": [-20, 1, 0], "components": [{"type": "BoxCollider"}]}])");
  get<KXBombTraiectory>("Bomb").explosion = engine->resources().require<Template>("Test/Boom");
  get<KXBombTraiectory>("Bomb").bigExplosion = engine->resources().require<Template>("Test/BigBoom");
  // The limit of 120 frames ends the loop if the bomb never lands, and the assertion after it then
  // fails.
  int frames = 0;
  while (spawned("Boom") == 0 && frames++ < 120) engine->step();
  ASSERT_EQ(spawned("Boom"), 1) << "the ground";
  // The 2.5 s lifetime is measured from here. Each depot below takes 0.5 + 0.1 s, so both are hit
  // by about 1.2 s, while the bomb still exists.
  const double firstContact = engine->time();
  EXPECT_EQ(spawned("BigBoom"), 0);
  for (const char* depot : {"DepotA", "DepotB"}) {
    runUntil(engine->time() + 0.5);
    obj(depot).transform().setPosition(obj("Bomb").transform().position());  // it lands on the bomb
    runUntil(engine->time() + 0.1);
    EXPECT_EQ(engine->find(depot), nullptr) << depot << " is destroyed";
  }
  // One explosion for the ground and one for each depot make three; only the depots add a large
  // one, which makes two.
  EXPECT_EQ(spawned("Boom"), 3);
  EXPECT_EQ(spawned("BigBoom"), 2);
  runUntil(firstContact + 2.4);
  EXPECT_NE(engine->find("Bomb"), nullptr) << "the bomb lasts 2.5 s after its first contact";
  runUntil(firstContact + 2.6);
  EXPECT_EQ(engine->find("Bomb"), nullptr);
  expectNoErrors();
}

}  // namespace
}  // namespace quelmo::testing
