// The missions as a newcomer plays them: the weapons against the enemy helicopter that comes to hover
// ahead, the flak valley's first minute, the enemies' fire on the player, and the cold start.

#include <gtest/gtest.h>

#include <string>

#include "helicopter/KXHeliHealth.h"
#include "helicopter/KXHelicopterScript.h"
#include "platform/ui/text.h"
#include "tests/missions/shipped_game.h"
#include "tests/support/engine_lookup.h"
#include "weapons/MissileTrajectory.h"

namespace quelmo::testing {
namespace {

// Lift off, let the enemy helicopter come and hover 60 units ahead, sink a little to its height, then
// press `key` at 40 s.
inline std::string fireAtTheEnemyAhead(const std::string& key) {
  return R"([{"at": 15, "key": "W", "down": true}, {"at": 20, "key": "W", "down": false},
             {"at": 33, "key": "S", "down": true}, {"at": 34, "key": "S", "down": false},
             {"at": 40, "key": ")" +
         key + R"(", "down": true}, {"at": 40.1, "key": ")" + key + R"(", "down": false}])";
}

int liveNamed(Engine& e, const std::string& name, Vec3 near, float within) {
  int n = 0;
  e.scene().visitActive([&](SceneObject& o) {
    n += o.name() == name && glm::distance(o.transform().position(), near) < within;
    return true;
  });
  return n;
}

TEST(MissionWeapons, TheStraightMissileFromASidePodExplodesOnTheEnemyHoveringAhead) {
  Game game("DemoHeliScene", fireAtTheEnemyAhead("F"));
  game.runTo(39.9);
  SceneObject* enemy = game.find("EnemyHeliCube");
  ASSERT_NE(enemy, nullptr);
  const Vec3 at = enemy->transform().position();
  const Vec3 heli = objectNamed(*game.engine, "HeliReal").transform().position();
  ASSERT_LT(std::abs(at.x - heli.x), 1.0f) << "straight ahead";
  game.runTo(40.5);
  ASSERT_EQ(game.engine->findObjectsOfType<TarnHeliproject::MissileTrajectory>().size(), 1u) << "launched";
  game.runTo(42);
  EXPECT_TRUE(game.engine->findObjectsOfType<TarnHeliproject::MissileTrajectory>().empty());
  EXPECT_EQ(liveNamed(*game.engine, "Explosion", at, 8), 1) << "on the enemy, not beyond it";
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

TEST(MissionWeapons, TheHeatSeekingMissileBringsDownTheEnemyHelicopter) {
  Game game("DemoHeliScene", fireAtTheEnemyAhead("V"));
  game.runTo(39.9);
  ASSERT_NE(game.find("EnemyHeliCube"), nullptr);
  game.runTo(43.5);
  EXPECT_EQ(game.logged("KXDestructibleTargetController --> ###ApplyDamage### : 20"), 1u);
  EXPECT_EQ(componentOf<ui::Text>(*game.engine, "textEnemiesNumber").text, "Destroy : EnemyHeliCube Alive Enemy : 2");
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

}  // namespace
}  // namespace quelmo::testing

namespace quelmo::testing {
namespace {

TarnHeliproject::KXHeliHealth& playerHealth(Game& game) {
  auto all = game.engine->findObjectsOfType<TarnHeliproject::KXHeliHealth>();
  if (all.size() != 1) throw std::runtime_error("expected one player's helicopter");
  return *all.front();
}

// A newcomer gets a fair start: the guns of the valley hold their fire while the helicopter stands on
// the pad and spools up, and fire once it comes within their range.
TEST(FlakValley, TheGunsHoldFireOverThePadAndFireAtAHelicopterThatComesNear) {
  Game game("DemoHeliVsFlak");
  game.runTo(60);
  auto& health = playerHealth(game);
  EXPECT_EQ(health.health, health.fullHealth()) << "nothing reached the pad in a minute";
  EXPECT_EQ(game.logged("The player's helicopter is wrecked"), 0u);
  // Hovering 90 units from the first gun.
  SceneObject& heli = health.object();
  {
    Engine::Scope scope(*game.engine);
    heli.transform().setPosition({60, 40, 150});
  }
  game.runTo(90);
  EXPECT_LT(health.health, health.fullHealth()) << "the guns fire at what comes within their range";
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

}  // namespace
}  // namespace quelmo::testing

namespace quelmo::testing {
namespace {

// The missions begin with the rotor turning at hover speed: W lifts the helicopter off within 5 s of
// the start; left alone it stays on its pad.
TEST(MissionStart, TheHelicopterLiftsOffWithinFiveSecondsOfW) {
  for (const char* scene : {"DemoHeliScene", "DemoHeliVsFlak", "DemoHeliScene2D"}) {
    SCOPED_TRACE(scene);
    for (bool w : {true, false}) {
      Game game(scene, w ? R"([{"at": 0.5, "key": "W", "down": true}])" : "[]");
      game.runTo(0.2);
      SceneObject* heli = game.engine->findWithTag("Player");
      ASSERT_NE(heli, nullptr);
      const float pad = heli->transform().position().y;
      game.runTo(5.5);
      ASSERT_NE(game.engine->findWithTag("Player"), nullptr);
      const float rise = game.engine->findWithTag("Player")->transform().position().y - pad;
      if (w)
        EXPECT_GT(rise, 1.0f) << "off the pad";
      else
        EXPECT_LT(std::abs(rise), 0.2f) << "still on the pad";
      EXPECT_TRUE(game.errors.empty()) << game.allErrors();
    }
  }
}

}  // namespace
}  // namespace quelmo::testing
namespace quelmo::testing {
namespace {

// The enemy helicopter that comes to hover ahead fires its missile at the player within 150 units; each
// that strikes takes a share of the helicopter's health, as the flak's bursts do.
TEST(MissionEnemyFire, AnEnemyHelicoptersMissileHurtsThePlayersHelicopter) {
  Game game("DemoHeliScene", R"([{"at": 15, "key": "W", "down": true}, {"at": 20, "key": "W", "down": false},
                                 {"at": 33, "key": "S", "down": true}, {"at": 34, "key": "S", "down": false}])");
  std::vector<float> seen;
  int missilesSeen = 0;
  bool missileUp = false;
  for (double t = 20; t <= 75; t += 0.1) {
    game.runTo(t);
    bool up = false;
    game.engine->scene().visitActive([&](SceneObject& o) {
      up = up || o.name() == "EnemyMissile";
      return true;
    });
    missilesSeen += up && !missileUp;
    missileUp = up;
    auto& health = playerHealth(game);
    if (seen.empty() || health.health != seen.back()) seen.push_back(health.health);
  }
  ASSERT_GE(missilesSeen, 3) << "a missile every 20 s";
  ASSERT_EQ(seen.size(), static_cast<size_t>(missilesSeen) + 1) << "each one struck";
  EXPECT_EQ(seen.front(), 100.0f);
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GT(seen[i - 1] - seen[i], 10.0f) << "hit " << i;
    EXPECT_LT(seen[i - 1] - seen[i], 30.0f) << "hit " << i;
  }
  EXPECT_EQ(game.logged("The player's helicopter is wrecked"), 0u) << "several hits to a wreck";
  EXPECT_TRUE(game.errors.empty()) << game.allErrors();
}

}  // namespace
}  // namespace quelmo::testing
