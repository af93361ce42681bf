// The missile launcher and the missiles: the keys and their 30-press limit, the 0.4 s wait and its
// abandon, the nearest target and its later-wins tie, what a peer without a target does, the name test
// of heat-seeking, the seeker's steering, and the impacts of the shipped missiles (a destructible
// removed, a rigid body pushed, scenery only exploding).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/weapons/weapons_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXHeliMissileLauncer;
using TarnHeliproject::MissileTrajectory;

// A launcher tagged like the local player's helicopter, with its three launch points 1.5 units ahead.
std::string launcherAt(Vec3 p, const std::string& missile = "Weapons/Missile",
                       const std::string& seeker = "Weapons/HeatSeekingMissile", bool active = true) {
  // The damage of 33 set here is what a launched missile must carry, as the launch test checks.
  return R"({"name": "Launcher", "tag": "Player", "position": [)" + std::to_string(p.x) + ", " +
         std::to_string(p.y) + ", " + std::to_string(p.z) + R"(], "components": [
      {"type": "KXHeliMissileLauncer", "fields": {"missile": ")" +
         missile + R"(", "heatSeekingMissilePrefab": ")" + seeker + R"(", "isLaucherActive": )" +
         (active ? "true" : "false") +
         R"(, "missileLaunchPoint_1": {"ref": "Launcher/P1"}, "missileLaunchPoint_2": {"ref": "Launcher/P2"},
         "missileLaunchPoint_3": {"ref": "Launcher/P3"}, "multiplayerDamageToApply": 33}}],
    "children": [{"name": "P1", "position": [-1, 0, 1.5]}, {"name": "P2", "position": [1, 0, 1.5]},
                 {"name": "P3", "position": [0, -0.5, 1.5]}]})";
}

// The object has no components, so it can be found by name, tag and distance but has no collider
// for a missile to hit.
std::string marker(const std::string& name, const std::string& tag, Vec3 p) {
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(p.x) +
         ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]}";
}

class MissileTest : public WeaponsFixture {
 protected:
  KXHeliMissileLauncer& launcher() const { return get<KXHeliMissileLauncer>("Launcher"); }
  // The pointers do not own the missiles, so they must not be used once a missile has hit
  // something or ended.
  std::vector<MissileTrajectory*> missiles() const { return engine->findObjectsOfType<MissileTrajectory>(); }
};

// Each press of V raises num, whether or not it launches, and num decides when the key stops
// launching. The test therefore spends presses in three ways: launching, during a wait, and while
// the launcher is inactive.
TEST_F(MissileTest, KeyVCountsEveryPressAndLaunchesNothingFromTheThirtyFirst) {
  // 200 frames a second: the 0.4 s wait spans 80 frames, room for presses while it runs.
  load("[" + kGround + "," + launcherAt({0, 20, 0}) + "," + marker("Other", "remote", {0, 20, 60}) + "]",
       0.005);
  press("V");
  EXPECT_TRUE(launcher().missileFired);
  // These nine presses count but start nothing, because a launch is already under way: num reaches
  // 10 with one launch logged.
  for (int i = 2; i <= 10; ++i) press("V");  // during the wait
  runUntil(0.5);
  EXPECT_EQ(logged(kLaunchLine), 1);
  EXPECT_EQ(launcher().num, 10);
  launcher().isLaucherActive = false;
  // Nineteen more presses take num from 10 to 29 without a launch, so the limit can be reached
  // without waiting for 29 missiles.
  for (int i = 11; i <= 29; ++i) press("V");  // while it may not launch
  launcher().isLaucherActive = true;
  EXPECT_EQ(launcher().num, 29);
  EXPECT_FALSE(launcher().check);
  // num becomes 30 here and check turns true, yet this press still launches; the block begins with
  // the next one.
  press("V");  // the thirtieth can still launch
  EXPECT_TRUE(launcher().check);
  runUntil(1.5);
  EXPECT_EQ(logged(kLaunchLine), 2);
  press("V");
  runUntil(2.5);
  EXPECT_EQ(logged(kLaunchLine), 2) << "the thirty-first press launches nothing";
  EXPECT_EQ(launcher().num, 31);
  // The touch button knows no such limit, and key F none either.
  launcher().MUI_ShootHeatSeeking();
  // The touch launch has to finish before F is pressed, since a request made during a wait is
  // dropped.
  runUntil(3.5);
  press("F");
  runUntil(4.5);
  // Two launches by V and one by the touch button make three seekers; F adds the single straight
  // missile.
  EXPECT_EQ(logged(kLaunchLine + std::string("HeatSeekingMissile : HeatSeekingMissile")), 3);
  EXPECT_EQ(logged(kLaunchLine + std::string("Missile : Missile")), 1);
  expectNoErrors();
}

TEST_F(MissileTest, KeysNeedThePlayersTagAndAClosedChat) {
  load("[" + kGround + "," + launcherAt({0, 20, 0}) + "]");
  // With another tag F does nothing at all, whereas V still raises num but starts no launch, as
  // the later check of missileFired confirms.
  obj("Launcher").setTag("remote");
  press("F");
  EXPECT_FALSE(launcher().missileFired) << "not the local player's helicopter";
  EXPECT_EQ(launcher().num, 0);
  press("V");
  EXPECT_EQ(launcher().num, 1) << "V counts on any copy";
  obj("Launcher").setTag("Player");
  // An open chat holds back even the counting, so num stays at 1 although the tag is right again.
  ui::Gui::setChatOpen(true);
  press("F");
  press("V");
  EXPECT_FALSE(launcher().missileFired);
  EXPECT_EQ(launcher().num, 1) << "presses while chatting do not count";
  ui::Gui::setChatOpen(false);
  launcher().MUI_Shoot();
  EXPECT_TRUE(launcher().missileFired) << "the touch operations test no tag";
}

TEST_F(MissileTest, TheLaunchWaitsFourTenthsAndComesFromALaunchPoint) {
  load("[" + kGround + "," + launcherAt({0, 20, 0}) + "]");
  launcher().MUI_Shoot();
  launcher().MUI_Shoot();  // dropped: a launch is under way
  // The checks at 0.39 and 0.42 s enclose the 0.4 s wait, and the single missile afterwards shows
  // that the second request was not queued.
  runUntil(0.39);
  EXPECT_TRUE(missiles().empty());
  runUntil(0.42);
  ASSERT_EQ(missiles().size(), 1u);
  MissileTrajectory& m = *missiles().front();
  EXPECT_FALSE(launcher().missileFired);
  EXPECT_FALSE(m.isHeatSeeking);
  EXPECT_EQ(m.damage, 33) << "the launcher's damage";
  const Vec3 at = m.transform().position();
  bool onAPoint = false;
  // Any of the three points will do, since the test does not fix which one is used. The tolerance
  // of 0.1 allows for the little the missile has moved since its launch.
  for (const char* p : {"P1", "P2", "P3"})
    onAPoint |= glm::distance(at, obj(p).transform().position()) < 0.1f;
  EXPECT_TRUE(onAPoint) << "at (" << at.x << ", " << at.y << ", " << at.z << ")";
  EXPECT_EQ(logged(kOwnerLine), 1);
  expectNoErrors();
}

TEST_F(MissileTest, ALaunchIsAbandonedWhenTheLauncherIsDestroyedDuringTheWait) {
  load("[" + kGround + "," + launcherAt({0, 20, 0}) + "]");
  launcher().MUI_Shoot();
  // Five frames leave the launch still waiting when the launcher goes; running on to 1.0 s then
  // passes the moment at which the missile would have appeared.
  steps(5);
  engine->destroy(obj("Launcher"));
  runUntil(1.0);
  EXPECT_TRUE(missiles().empty());
  EXPECT_EQ(logged(kLaunchLine), 0);
  expectNoErrors();
}

TEST_F(MissileTest, TheNearestTaggedObjectIsChosenAndOfEqualOnesTheLater) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Vec3>> targets;  // in scene order
    std::string chosen;
  };
  // In the tie A, B and C all stand ten units from the launcher at the origin, so only the order
  // in the scene decides, and C comes last.
  const Case cases[] = {
      {"the nearer wins whatever its place", {{"Far", {0, 0, 30}}, {"Near", {0, 0, 10}}}, "Near"},
      {"the nearer wins first in the list too", {{"Near", {0, 0, 10}}, {"Far", {0, 0, 30}}}, "Near"},
      {"of equal ones the later", {{"A", {10, 0, 0}}, {"B", {-10, 0, 0}}, {"C", {0, 0, 10}}}, "C"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string objects = "[" + launcherAt({0, 0, 0});
    for (const auto& [name, p] : c.targets) objects += "," + marker(name, "remote", p);
    // This marker is nearer than every candidate but has another tag, so it would win if distance
    // were compared without regard to the tag. In the last case no marker has the wanted tag and
    // the result must be null.
    load(objects + "," + marker("Nearest", "other", {0, 0, 1}) + "]");
    SceneObject* found = launcher().GetClosestObject("remote");
    // Null is turned into an empty name so that finding nothing can be compared like the other
    // cases.
    EXPECT_EQ(found ? found->name() : "", c.chosen);
  }
}

// Alone (no networked view, no room) nobody is "remote": a seeker goes for the nearest enemy, and only
// without one for the tag of the networked rule.
TEST_F(MissileTest, AloneAHeatSeekerGoesForTheNearestEnemyFirst) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> targets;  // name, tag; at 40, 50, 60 ... ahead
    std::string chosen;
  };
  const Case cases[] = {
      {"an enemy before a nearer remote one", {{"Remote", "remote"}, {"Enemy", "enemy"}}, "Enemy"},
      {"the nearer of two enemies", {{"Near", "enemy"}, {"Far", "enemy"}}, "Near"},
      {"no enemy: the remote one", {{"Remote", "remote"}, {"Other", "Player"}}, "Remote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string objects = "[" + kGround + "," + launcherAt({0, 20, 0});
    float z = 40;
    // z grows before it is used, so the first target stands at 50 and the second at 60. The remote
    // object in the first case is thus nearer than the enemy and still loses.
    for (const auto& [name, tag] : c.targets) objects += "," + marker(name, tag, {0, 20, z += 10});
    load(objects + "]");
    launcher().MUI_ShootHeatSeeking();
    // The missile appears at 0.4 s and its targets are dozens of units away, so at 0.45 s it is
    // still flying and can be examined.
    runUntil(0.45);
    ASSERT_EQ(missiles().size(), 1u);
    auto* finder = missiles().front()->object().getComponent<KXObjectiveFinder>();
    ASSERT_NE(finder, nullptr);
    ASSERT_TRUE(finder->target);
    EXPECT_EQ(finder->target->name(), c.chosen);
  }
}

TEST_F(MissileTest, AHeatSeekingLaunchWithoutATargetMakesNoMissileButLogsAndFreesTheLauncher) {
  load("[" + kGround + "," + launcherAt({0, 20, 0}) + "]");
  launcher().MUI_ShootHeatSeeking();
  runUntil(0.5);
  EXPECT_TRUE(missiles().empty());
  // The owner's line is logged for the launch even though no missile comes of it, so that line
  // alone does not prove that one was made.
  EXPECT_EQ(logged(kOwnerLine), 1);
  EXPECT_FALSE(launcher().missileFired);
  // A launcher still marked as fired would drop this request, so the new missile shows that the
  // failed launch released it.
  launcher().MUI_Shoot();
  runUntil(1.0);
  EXPECT_EQ(missiles().size(), 1u) << "the launcher works on";
}

// The launcher tells a seeker by its template's name, not by the operation called. With both
// templates named Missile, even MUI_Shoot makes a seeker.
TEST_F(MissileTest, WithTemplatesOfTheSameNameEveryMissileSeeks) {
  // Both templates are called "Missile": a straight one in Test/, the shipped seeker copied to Other/.
  writeTemplate("Test/Missile",
                R"({"object": {"name": "Plain", "components": [{"type": "MissileTrajectory"}]}})");
  // copy_file makes no folders, so the target folder has to exist first.
  std::filesystem::create_directories(dir / "resources" / "Other");
  std::filesystem::copy_file(dir / "resources/Weapons/HeatSeekingMissile.json",
                             dir / "resources/Other/Missile.json");
  // The target is needed because a heat-seeking launch without one makes no missile, which would
  // hide what is tested here.
  load("[" + kGround + "," + launcherAt({0, 20, 0}, "Test/Missile", "Other/Missile") + "," +
       marker("Target", "remote", {0, 20, 80}) + "]");
  launcher().MUI_Shoot();
  runUntil(0.5);
  ASSERT_EQ(missiles().size(), 1u);
  EXPECT_TRUE(missiles().front()->isHeatSeeking);
  // The plain template has only a MissileTrajectory, so a KXObjectiveFinder on the missile proves
  // which template was used.
  EXPECT_NE(missiles().front()->object().getComponent<KXObjectiveFinder>(), nullptr)
      << "made from the seeker";
}

TEST_F(MissileTest, ASeekerTurnsTowardsItsTargetButNotWithinTwoUnits) {
  struct Case {
    const char* what;
    Vec3 target;
    bool turns;
  };
  for (const Case& c : {Case{"ten units to the side: it turns", {10, 0, 0}, true},
                        Case{"1.5 units to the side: straight on", {1.5f, 0, 0}, false}}) {
    SCOPED_TRACE(c.what);
    // No launcher takes part: the seeker looks up its own target by targetTag, and one step is
    // enough for currentTarget to be set.
    load("[" + marker("Target", "goal", c.target) + R"(,
          {"name": "Seeker", "components": [{"type": "KXObjectiveFinder", "fields": {
             "targetTag": "goal", "speed": 10, "rotationSpeed": 10}}]}])");
    steps(1);
    auto& seeker = get<KXObjectiveFinder>("Seeker");
    EXPECT_EQ(seeker.currentTarget.get(), &obj("Target"));
    runUntil(0.04);  // two physics steps
    const Vec3 forward = obj("Seeker").transform().forward();
    if (c.turns)
      EXPECT_GT(forward.x, 0.3f);
    else
      EXPECT_NEAR(forward.x, 0, 1e-5);
    // At speed 10, 0.04 s covers up to 0.4 units. A turning seeker spends part of that sideways,
    // so 0.1 ahead holds for both cases.
    EXPECT_GT(obj("Seeker").transform().position().z, 0.1f) << "it moves along its nose all the same";
  }
}

TEST_F(MissileTest, StraightMissilesDestroyDestructiblesPushRigidBodiesAndOnlyExplodeOnScenery) {
  // Three lanes 25 units ahead: a destructible tank, a loose crate, a rock.
  const std::string targets = R"(,
    {"name": "Tank", "tag": "destructible", "position": [-6, 20, 25], "components": [
       {"type": "BoxCollider", "fields": {"size": [3, 3, 1]}}]},
    {"name": "Crate", "position": [0, 20, 25], "components": [
       {"type": "Rigidbody", "fields": {"mass": 300, "useGravity": false}},
       {"type": "BoxCollider", "fields": {"size": [3, 3, 1]}}]},
    {"name": "Rock", "position": [6, 20, 25], "components": [{"type": "BoxCollider", "fields": {"size": [3, 3, 1]}}]})";
  for (const auto& [lane, x] :
       {std::pair{"Tank", -6.0f}, std::pair{"Crate", 0.0f}, std::pair{"Rock", 6.0f}}) {
    SCOPED_TRACE(lane);
    load("[" + kGround + "," + launcherAt({0, 20, 0}) + targets + "]");
    // All three launch points move into the lane, so the missile flies down it whichever point is
    // used. The targets are 3 wide and 6 apart, which keeps the neighbours out of its path.
    for (const char* p : {"P1", "P2", "P3"}) obj(p).transform().setPosition({x, 20, 1.5f});
    launcher().MUI_Shoot();
    runUntil(0.45);
    ASSERT_EQ(missiles().size(), 1u);
    // About 23 units lie between the launch points and the front faces, which the missile covers
    // well within the second after its launch.
    runUntil(1.4);
    EXPECT_TRUE(missiles().empty()) << "the missile is gone";
    EXPECT_EQ(live("Explosion"), 1) << "at the contact";
    const std::string hit = lane;
    if (hit == "Tank") {
      EXPECT_EQ(engine->find("Tank"), nullptr) << "a destructible is removed";
      EXPECT_EQ(live("BigExplosion"), 1);
    } else {
      EXPECT_EQ(live("BigExplosion"), 0);
      EXPECT_NE(engine->find(lane), nullptr);
    }
    // The crate is checked in every lane. It has no gravity, so unless it is hit itself its
    // velocity must stay exactly zero.
    const Vec3 crate = get<physics::Rigidbody>("Crate").velocity();
    if (hit == "Crate")
      EXPECT_GT(crate.z, 10.0f) << "pushed along the missile's heading";
    else
      EXPECT_EQ(crate, Vec3(0));
    expectNoErrors();
  }
}

TEST_F(MissileTest, TheStraightMissileClimbsToAboutEightyUnitsASecond) {
  load("[" + launcherAt({0, 20, 0}) + "]");
  launcher().MUI_Shoot();
  runUntil(0.45);
  ASSERT_EQ(missiles().size(), 1u);
  // The reference is used for two more seconds of flight. It stays valid because the scene has
  // nothing for the missile to hit.
  auto& body = *missiles().front()->object().getComponent<physics::Rigidbody>();
  runUntil(0.95);
  const float half = body.velocity().z;
  runUntil(2.45);
  const float two = body.velocity().z;
  EXPECT_GT(half, 40.0f);
  EXPECT_LT(half, two);
  // 20 / 0.1 is an acceleration of 200, and 200 / 2.5 gives the limit of 80. Half a second after
  // launch the missile has reached a little over two thirds of it, hence the lower bound of 40
  // above.
  EXPECT_NEAR(two, 80.0f, 4.0f) << "thrust 20 on a mass of 0.1 against a drag of 2.5";
}

TEST_F(MissileTest, AHeatSeekerChasesItsTargetAndItsImpactDoesWhatBothBehavioursDo) {
  load("[" + kGround + "," + launcherAt({0, 20, 0}) + R"(,
    {"name": "Target", "tag": "remote", "position": [30, 20, 40], "components": [
       {"type": "Rigidbody", "fields": {"mass": 500, "useGravity": false}},
       {"type": "BoxCollider", "fields": {"size": [3, 3, 3]}}, {"type": "DamageProbe"}]}])");
  launcher().MUI_ShootHeatSeeking();
  runUntil(0.45);
  ASSERT_EQ(missiles().size(), 1u);
  MissileTrajectory& m = *missiles().front();
  EXPECT_TRUE(m.isHeatSeeking);
  auto* finder = m.object().getComponent<KXObjectiveFinder>();
  ASSERT_NE(finder, nullptr);
  // The launcher hands over the target object itself and leaves the tag empty, unlike the lone
  // seeker that searches by targetTag.
  EXPECT_TRUE(finder->targetTag.empty());
  EXPECT_EQ(finder->target.get(), &obj("Target"));
  runUntil(2.5);
  EXPECT_TRUE(missiles().empty());
  // Both behaviours sit on one missile and both react to the impact, but the target may receive
  // only this one entry of 20, not the launcher's 33 as well.
  EXPECT_EQ(get<DamageProbe>("Target").received, (std::vector<float>{20})) << "damageOnHit, once";
  EXPECT_EQ(live("Explosion"), 1) << "MissileTrajectory's";
  EXPECT_EQ(live("HitExplosion"), 1) << "KXObjectiveFinder's";
  EXPECT_EQ(live("HitExplosionSound"), 1);
  EXPECT_GT(get<physics::Rigidbody>("Target").velocity().z, 1.0f) << "and the push of a missile";
  expectNoErrors();
}

TEST_F(MissileTest, ASeekerThatMissesEndsItsLifeWithAnExplosion) {
  // This seeker has neither a tag nor a target, so only its lifetime of 0.5 s can end it; the
  // checks at 0.45 and 0.55 s enclose that moment.
  load(R"([{"name": "Seeker", "components": [{"type": "KXObjectiveFinder", "fields": {
             "lifeTime": 0.5, "explosionOnHit": "Test/HitBoom", "explosionSound": "Test/HitSound"}}]}])");
  runUntil(0.45);
  EXPECT_EQ(spawned("HitBoom"), 0);
  runUntil(0.55);
  EXPECT_EQ(spawned("HitBoom"), 1);
  EXPECT_EQ(spawned("HitSound"), 0) << "no sound at the end of its life";
  // The extra step lets the removal take effect before the object is looked up.
  steps(1);
  EXPECT_EQ(engine->find("Seeker"), nullptr);
}

}  // namespace
}  // namespace quelmo::testing
