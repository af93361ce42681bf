// The enemy helicopters, the tank, the destructible targets and the player helicopter's health, on the
// shipped templates.

#include <glm/geometric.hpp>

#include "enemies/ExplosionOnAir.h"
#include "enemies/KXEnemyController.h"
#include "enemies/KXFollowTarget.h"
#include "helicopter/KXAutodestroy.h"
#include "helicopter/KXHeliDamageControl.h"
#include "helicopter/KXHeliHealth.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/enemies/enemy_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXEnemyController;
using TarnHeliproject::KXFollowTarget;
using TarnHeliproject::KXHeliHealth;

// A flat 300 x 300 floor, top at y = 0, for the navigation mesh (small: its build is most of a load).
const std::string kFloor =
    R"({"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [300, 1, 300]}}]})";

class EnemiesTest : public EnemyFixture {
 protected:
  // Shots are counted by the line logged for each one, so a missile that has already hit something
  // and gone still counts.
  size_t shotsLogged() const { return engine->log().countContaining("distance ###SHOOT###: "); }
};

// The amount of damage does not matter, as 0.1 is enough to kill. Enemies tell the game controller
// their name when they die, while the depot, the radar and the bunker die with the same explosion
// but report nothing.
TEST_F(EnemiesTest, AnyHitKillsAtOnceAndOnlyTheEnemiesReportTheirDeath) {
  struct Case {
    const char* tmpl;
    bool reports;
  } cases[] = {{"Enemies/EnemyHeliCube", true}, {"Enemies/EnemyHeliReal", true}, {"Enemies/EnemyTank", true},
               {"Enemies/FuelDepot", false},    {"Enemies/Radar", false},        {"Enemies/Bunker", false}};
  for (const auto& c : cases) {
    load("[" + kFloor + ", " + kGameController + ", " + dummy("Player", "Player", {0, 40, 300}) + ", " +
         placed("Place", "Enemies/EnemyTarget", {100, 0, 0}) + ", " + placed("Victim", c.tmpl, {0, 0, 0}) +
         "]");
    steps(2);
    send("Victim", "ApplyDamage", Value(0.1f));
    // The victim is still there for this second hit, since it goes in the step that follows. The
    // list of deaths must hold its name once, not twice.
    send("Victim", "ApplyDamage", Value(50.0f));  // the same frame: still one death
    steps(1);
    EXPECT_FALSE(exists("Victim")) << c.tmpl;
    EXPECT_TRUE(exists("BigExplosion")) << c.tmpl;
    EXPECT_TRUE(engine->log().contains("KXDestructibleTargetController --> ###ApplyDamage### : 0.1"))
        << c.tmpl;
    // The whole list is compared, so a second report or a wrong name fails as well as a missing
    // one.
    const auto& deaths = get<DamageLog>("GameController").deaths;
    EXPECT_EQ(deaths, c.reports ? std::vector<std::string>{"Victim"} : std::vector<std::string>{}) << c.tmpl;
    expectNoErrors();
  }
}

TEST_F(EnemiesTest, WithoutAGameControllerAnEnemyStillDies) {
  load("[" + dummy("Player", "Player", {0, 40, 300}) + ", " +
       placed("Victim", "Enemies/EnemyHeliCube", {0, 0, 0}) + "]");
  steps(1);
  send("Victim", "ApplyDamage", Value(1.0f));
  steps(1);
  EXPECT_FALSE(exists("Victim"));
  // The missing controller is logged once and does not stop the death.
  EXPECT_EQ(engine->log().countContaining("no object tagged \"GameController\""), 1u);
}

TEST_F(EnemiesTest, FollowerClosesInAndTakesTheTargetsHeightOnlyBeyondItsDistance) {
  // The target 11 above and ahead: 61 units away the helicopter moves and snaps, 59 away it only turns.
  for (auto [ahead, moves] :
       {std::pair{std::sqrt(61.0f * 61.0f - 121.0f), true}, {std::sqrt(59.0f * 59.0f - 121.0f), false}}) {
    load("[" + dummy("Player", "Player", {0, 11, ahead}) + ", " +
         placed("Heli", "Enemies/EnemyHeliCube", {0, 0, 0}) + "]");
    steps(1);  // starts, and takes its target
    auto& f = get<KXFollowTarget>("Heli");
    ASSERT_EQ(f.target(), &obj("Player"));
    Transform& t = obj("Heli").transform();
    // The first step has already turned and perhaps moved the helicopter. Putting it back gives
    // the measured step a known start.
    t.setPositionAndRotation({0, 0, 0}, kQuatIdentity);
    steps(1);
    // Turned by slerp with 10 x 0.02 of the way towards the look at the target.
    Quat expected = slerp(kQuatIdentity, lookRotation(Vec3(0, 11, ahead)), 0.2f);
    EXPECT_NEAR(angleBetween(t.rotation(), expected), 0, 0.01f) << ahead;
    if (moves) {
      // One frame at 20 units a second is 0.4 units, along the heading after this frame's turn and
      // not the one before it.
      Vec3 step = expected * kVecForward * (20 * 0.02f);
      EXPECT_NEAR(t.position().x, step.x, 1e-4f);
      EXPECT_NEAR(t.position().z, step.z, 1e-4f);
      // The height is taken over in one go, so the upward part of the step does not show in it.
      EXPECT_FLOAT_EQ(t.position().y, 11) << "takes the target's height";
    } else {
      EXPECT_EQ(t.position(), Vec3(0, 0, 0)) << "hovers";
    }
  }
}

// When it rams, the helicopter neither turns nor changes height. 100 frames of 0.02 s at 20 units
// a second take it 40 units straight ahead, although the target starts off to the side and jumps
// across halfway.
TEST_F(EnemiesTest, RammingKeepsItsHeadingAndHeightWhateverTheTargetDoes) {
  load("[" + dummy("Player", "Player", {200, 50, 0}) + ", " +
       placed("Heli", "Enemies/EnemyHeliReal", {0, 0, 0}) + "]");
  get<KXFollowTarget>("Heli").wantHitTheTarget = true;
  steps(1);
  Transform& t = obj("Heli").transform();
  // Sets the heading that must then be kept. The first step is over by now, so what happened at
  // the start does not enter the measurement.
  t.setPositionAndRotation({0, 0, 0}, kQuatIdentity);
  steps(50);
  obj("Player").transform().setPosition({-300, 80, -20});
  steps(50);
  EXPECT_NEAR(glm::distance(t.position(), Vec3(0, 0, 100 * 20 * 0.02f)), 0, 1e-3f);
  EXPECT_NEAR(angleBetween(t.rotation(), kQuatIdentity), 0, 1e-4f);
}

TEST_F(EnemiesTest, RotorsSpinAt500And250DegreesASecond) {
  load("[" + dummy("Player", "Player", {0, 0, 30}) + ", " +
       placed("Heli", "Enemies/EnemyHeliCube", {0, 0, 0}) + "]");
  steps(1);
  // The target is dead ahead, level and nearer than 60 units, so the helicopter hovers without
  // turning while the rotors are measured.
  obj("Player").transform().setPosition({0, 0, 40});
  obj("Heli").transform().setRotation(kQuatIdentity);
  runUntil(1.0);
  auto& f = get<KXFollowTarget>("Heli");
  Quat body = obj("Heli").transform().rotation();
  SceneObject& main = *f.main_Rotor_GameObject;
  SceneObject& tail = *f.tail_Rotor_GameObject;
  steps(1);
  // Multiplying by the inverse of the body's rotation gives the rotor's rotation relative to the
  // helicopter, so that a turn of the body is not counted as spin.
  Quat mainBefore = glm::inverse(body) * main.transform().rotation();
  Quat tailBefore = glm::inverse(body) * tail.transform().rotation();
  steps(10);
  body = obj("Heli").transform().rotation();
  // Ten frames are 0.2 s, so the main rotor turns 100 degrees and the tail rotor 50. Both stay
  // under 180, beyond which the angle between two rotations would no longer give the amount
  // turned.
  EXPECT_NEAR(angleBetween(glm::inverse(body) * main.transform().rotation(), mainBefore), 10 * 0.02f * 500,
              0.05f);
  EXPECT_NEAR(angleBetween(glm::inverse(body) * tail.transform().rotation(), tailBefore), 10 * 0.02f * 250,
              0.05f);
  // The main rotor lies flat: its own z axis (the blades' normal) is the helicopter's up.
  EXPECT_NEAR(glm::dot(main.transform().rotation() * kVecForward, body * kVecUp), 1, 1e-4f);
}

// The range is strict: 149 fires and 150 does not for the helicopter, 299 and 300 for the tank.
// The first shot falls between 9.9 and 10.1 s, and the second comes 20 s later.
TEST_F(EnemiesTest, MissilesFromTenSecondsOnOnlyAtTargetsInsideTheirRange) {
  struct Case {
    const char* tmpl;
    const char* targetTag;
    float height;  // the helicopters fly; the tank stands on the floor
    float at;
    bool fires;
  } cases[] = {
      {"Enemies/EnemyHeliCube", "Player", 30, 149, true},
      {"Enemies/EnemyHeliCube", "Player", 30, 150, false},
      {"Enemies/EnemyTank", "enemyTarget", 0, 299, true},
      {"Enemies/EnemyTank", "enemyTarget", 0, 300, false},
  };
  for (const auto& c : cases) {
    load("[" + kFloor + ", " + kGameController + ", " + dummy("Target", c.targetTag, {0, c.height, c.at}) + ", " +
         placed("Enemy", c.tmpl, {0, c.height, 0}) + "]");
    // Keep the distance: the helicopter hovers, the tank stands.
    if (auto* f = obj("Enemy").getComponent<KXFollowTarget>()) f->maxDistance = 1000;
    // A tank that drove would close the distance during the ten seconds, and the case at 300 would
    // come into range.
    if (auto* a = obj("Enemy").getComponent<nav::NavMeshAgent>()) a->speed = 0;
    runUntil(9.9);
    EXPECT_EQ(shotsLogged(), 0u) << c.tmpl;
    runUntil(10.1);
    EXPECT_EQ(shotsLogged(), c.fires ? 1u : 0u) << c.tmpl << " at " << c.at;
    if (c.fires) {
      // The tank's missile has a different object name from the helicopter's, so the name to look
      // for depends on the template.
      SceneObject* missile =
          engine->find(std::string(c.tmpl).find("Tank") != std::string::npos ? "Missile" : "EnemyMissile");
      ASSERT_NE(missile, nullptr);
      EXPECT_NEAR(angleBetween(missile->transform().rotation(), obj("Enemy").transform().rotation()), 0,
                  1e-3f);
      // The cast drops the decimals that to_string would add to a float. The log is searched for
      // the text up to the whole number, so decimals logged after it do not matter.
      EXPECT_EQ(
          engine->log().countContaining("distance ###SHOOT###: " + std::to_string(static_cast<int>(c.at))),
          1u)
          << "the distance, as the tank stands on the mesh";
    }
    if (!c.fires) continue;
    runUntil(30.1);
    EXPECT_EQ(shotsLogged(), 2u) << "every 20 s";
  }
}

// Of the two targets the tank takes the nearer one first, 60 units away against about 126. The
// destination is set when a target is chosen and is not updated when that target moves.
TEST_F(EnemiesTest, TankDrivesToWhereItsTargetWasAndRetargetsWithinTwoSecondsOfLosingIt) {
  load("[" + kFloor + ", " + kGameController + ", " + placed("Near", "Enemies/EnemyTarget", {0, 0, 60}) +
       ", " + placed("Far", "Enemies/EnemyTarget", {120, 0, -40}) + ", " +
       placed("Tank", "Enemies/EnemyTank", {0, 0, 0}) + "]");
  steps(1);
  auto& tank = get<KXEnemyController>("Tank");
  auto& agent = get<nav::NavMeshAgent>("Tank");
  EXPECT_EQ(tank.target(), &obj("Near"));
  EXPECT_NEAR(glm::distance(agent.destination(), Vec3(0, 0, 60)), 0, 0.5f);
  // Destroys the target between two checks, so the tank goes without one until the check at 4 s
  // picks the other.
  runUntil(3.1);
  engine->destroy(obj("Near"));
  runUntil(5.05);  // the check at 4 s finds it gone
  EXPECT_EQ(tank.target(), &obj("Far"));
  EXPECT_NEAR(glm::distance(agent.destination(), Vec3(120, 0, -40)), 0, 0.5f);
  obj("Far").transform().setPosition({-200, 0, 200});  // it does not follow a moving target
  runUntil(60);
  Vec3 p = obj("Tank").transform().position();
  // Measured flat, since the tank's own height is not part of the question. The distance is to the
  // place where the target stood when it was chosen, not to where it is now.
  EXPECT_LT(glm::distance(Vec3(p.x, 0, p.z), Vec3(120, 0, -40)), agent.stoppingDistance + 1);
  // Arrived, it turns to face its target where it is now.
  Vec3 toTarget = glm::normalize(obj("Far").transform().position() - p);
  // A dot product above 0.99 means within about 8 degrees. The target has moved far from the
  // tank's destination, so a tank that just kept its driving direction would be unlikely to pass.
  EXPECT_GT(glm::dot(obj("Tank").transform().forward(), toTarget), 0.99f);
  expectNoErrors();
}

TEST_F(EnemiesTest, BurstsLowerThePlayersHealthAndTheLastHitWrecksItOnce) {
  load(
      R"([{"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]},
           {"name": "Camera", "components": [{"type": "Camera"}, {"type": "NewSmoothFollow"}]},
           {"name": "Heli", "template": "Heli/KXHelicopterSP", "position": [0, 30, 0]}])");
  steps(1);
  SceneObject& heli = obj("Heli");
  // The wreck's effects both remove themselves (KXAutodestroy).
  auto effects = [&](const std::string& name) {
    size_t n = 0;
    for (auto* a : engine->findObjectsOfType<TarnHeliproject::KXAutodestroy>())
      n += a->object().name() == name;
    return n;
  };
  auto& health = get<KXHeliHealth>("Heli");
  // Sets off one burst beside the helicopter and steps once so that it acts. The position is read
  // anew for each burst, as the helicopter may have moved. The flag is set in the callback while
  // the object is being made, so it holds before the burst first runs.
  auto burst = [&](float toCentre) {
    auto t = engine->resources().require<Template>("Enemies/FlakAirBurst");
    engine->instantiate(*t, heli.transform().position() + Vec3(toCentre, 0, 0), kQuatIdentity, nullptr,
                        [](SceneObject& o) {
                          o.getComponent<TarnFlakFramework::ExplosionOnAir>()->explosionToPlayer = true;
                        });
    steps(1);
  };
  EXPECT_EQ(health.health, 100);
  // The damage falls off evenly from 20 at the centre to nothing at 50 units: at 25 units it is 20
  // x (1 - 25 / 50) = 10.
  burst(25);  // 10
  EXPECT_NEAR(health.health, 90, 1e-3f);
  EXPECT_TRUE(health.flashing()) << "the warning light flashes";
  for (int i = 0; i < 4; ++i) burst(0);  // 20 each
  EXPECT_NEAR(health.health, 10, 1e-3f);
  EXPECT_FALSE(health.wrecked());
  EXPECT_FALSE(exists("HeliExplosion"));
  // The health is at 10 and this burst takes 20. It stops at 0 rather than going to -10, and the
  // wreck begins.
  burst(0);
  EXPECT_TRUE(health.wrecked());
  EXPECT_EQ(health.health, 0);
  // A hit on the wreck must change nothing: the health stays at 0 and the effects are not made
  // again.
  burst(0);
  // The wreck sequence ran once: one explosion and one explosion sound.
  EXPECT_EQ(effects("HeliExplosion"), 1u);
  EXPECT_EQ(effects("HeliExplosionSound"), 1u);
  EXPECT_TRUE(get<TarnHeliproject::KXHeliDamageControl>("Heli").desroying);
  // One burst at 25 units, four at the centre, the one that wrecks it and the one after make
  // seven. The objects are still in the scene, and the wreck's own explosion is not of this type.
  EXPECT_EQ(engine->findObjectsOfType<TarnFlakFramework::ExplosionOnAir>().size(), 7u);
  runUntil(engine->time() + 4.6);
  EXPECT_FALSE(exists("Heli")) << "removed 4.5 s after the wreck began";
}

// The seeking projectile and the missile's flight both react to one impact: the finder's "ApplyDamage"
// reaches the helicopter although the flight destroys the missile in the same contact.
TEST_F(EnemiesTest, TheWeaponsSeekingMissileKillsAnEnemyHelicopter) {
  load("[" + kGameController + ", " + dummy("Player", "Player", {0, 20, 400}) + ", " +
       placed("Victim", "Enemies/EnemyHeliCube", {0, 20, 40}) + "]");
  steps(1);
  // Keeps the helicopter 40 units ahead in the missile's path. The player is far enough away that
  // it would otherwise fly off towards it.
  get<KXFollowTarget>("Victim").moveSpeed = 0;
  auto tmpl = engine->resources().require<Template>("Weapons/HeatSeekingMissile");
  engine->instantiate(*tmpl, {0, 20, 0}, kQuatIdentity);  // flies straight ahead into it
  runUntil(3);
  EXPECT_FALSE(exists("Victim"));
  // The name appears once, so the single impact was reported as one death.
  EXPECT_EQ(get<DamageLog>("GameController").deaths, std::vector<std::string>{"Victim"});
}

}  // namespace
}  // namespace quelmo::testing
