// The flak shell and the air bursts on the shipped templates.

#include <glm/geometric.hpp>

#include "common/SoundRunTime.h"
#include "enemies/BulletController.h"
#include "enemies/ExplosionOnAir.h"
#include "tests/enemies/enemy_fixture.h"

namespace quelmo::testing {
namespace {

using TarnFlakFramework::BulletController;
using TarnFlakFramework::ExplosionOnAir;
using ShootType = BulletController::ShootType;

// Drives shells and bursts directly, with no gun in the scene: start() loads the objects, fire()
// or burstAt() adds a template copy, and the steps that follow let it act. Each start() replaces
// the engine, so game time begins again at 0 and references taken from the previous scene are
// dead; the tests that loop over cases depend on this.
class ShellTest : public EnemyFixture {
 protected:
  // Loads and runs the first frame (game time 0, no physics step yet): each later frame is one step.
  void start(const std::string& objects) {
    load(objects);
    steps(1);
  }
  struct Shot {
    Vec3 at{0};
    Quat rotation{1, 0, 0, 0};
    const char* target = nullptr;
    bool seeking = true;
    ShootType type = ShootType::direct;
    float fuse = 2;
    bool lite = false;
  };
  // Plays the gun's part by writing the shell's settings in the instantiate callback, before any
  // frame has run on it. No launch force is added here, so a speed measured on the shell is its
  // own.
  BulletController& fire(const Shot& s) {
    auto tmpl = engine->resources().require<Template>("Enemies/FlakShell");
    SceneObject& o = engine->instantiate(*tmpl, s.at, s.rotation, nullptr, [&](SceneObject& made) {
      auto* b = made.getComponent<BulletController>();
      b->autoFindTarget = s.seeking;
      b->shootType = s.type;
      b->shootTypeTimedSeconds = s.fuse;
      b->explodeLite = s.lite;
      // A marker unlike the shared 20, so the fuse test can tell that the shell's first frame
      // overwrote it.
      b->damageToApplyOnHit = 77;
      // The target is looked up by name, so it must already be in the loaded scene. Without one,
      // the reference stays as the template has it.
      if (s.target) b->targetToHit = Ref<SceneObject>(&obj(s.target));
    });
    return *o.getComponent<BulletController>();
  }
  size_t bursts() const { return count<ExplosionOnAir>(); }
  ExplosionOnAir* burst() const { return engine->findObjectOfType<ExplosionOnAir>(); }
  ExplosionOnAir& burstAt(Vec3 p, bool toPlayer, const std::string& tmpl = "Enemies/FlakAirBurst") {
    auto t = engine->resources().require<Template>(tmpl);
    SceneObject& o = engine->instantiate(*t, p, kQuatIdentity, nullptr, [&](SceneObject& made) {
      made.getComponent<ExplosionOnAir>()->explosionToPlayer = toPlayer;
    });
    return *o.getComponent<ExplosionOnAir>();
  }
};

// The cases bracket the horizontal distance: 40 and sqrt(30² + 30²) = 42.4 burst at once, 55 does
// not. The second shell is about 901 away in space, so a check that counted height would fail
// here.
TEST_F(ShellTest, SeekingShellBurstsWhenNearHorizontallyWhateverTheHeight) {
  struct Case {
    Vec3 shell;
    bool burstsAtOnce;
  } cases[] = {
      {{40, -300, 0}, true},   // 40 beside, 300 below
      {{30, 900, 30}, true},   // above counts the same
      {{55, -300, 0}, false},  // not yet: it closes in over the next steps
  };
  for (const auto& c : cases) {
    start("[" + dummy("Heli", "Player", {0, 0, 0}) + "]");
    // Held by Ref because a bursting shell is destroyed within the step; it is dereferenced only
    // in the branch where no burst happened.
    Ref<BulletController> shell(&fire({.at = c.shell, .target = "Heli", .type = ShootType::timed}));
    steps(1);
    EXPECT_EQ(!exists("FlakBullet"), c.burstsAtOnce) << vec(c.shell);
    ASSERT_EQ(bursts(), c.burstsAtOnce ? 1u : 0u) << vec(c.shell);
    if (c.burstsAtOnce)
      EXPECT_TRUE(burst()->explosionToPlayer) << "a proximity burst is aimed at the player";
    else
      EXPECT_TRUE(shell->isInvoking("executeTimedExplosion")) << "its fuse still runs";
  }
}

TEST_F(ShellTest, SeekingShellFacesItsTargetAndFliesAt200OnTopOfItsLaunch) {
  start("[" + dummy("Heli", "Player", {0, 500, 1000}) + "]");
  BulletController& shell = fire({.target = "Heli"});
  steps(1);
  Transform& t = shell.transform();
  EXPECT_NEAR(glm::dot(t.forward(), glm::normalize(Vec3(0, 500, 1000))), 1, 1e-5f);
  // Read after the first step, once the shell has turned, so the next step measures one full move:
  // 200 x 0.02 = 4 units.
  Vec3 before = t.position();
  steps(1);
  EXPECT_NEAR(glm::distance(t.position(), before), 200 * 0.02f, 1e-3f);
  EXPECT_TRUE(obj("FlakBullet").findChild("Trail Left")->activeSelf()) << "a seeking shell keeps its trail";
}

// From 60 away at 4 units a step the shell comes within 42.4 in about 5 steps, some 0.1 s, well
// ahead of the 0.5 s fuse.
TEST_F(ShellTest, TimedShellBurstingByProximityNeverFiresItsFuse) {
  start("[" + dummy("Heli", "Player", {0, 0, 60}) + "]");
  fire({.target = "Heli", .type = ShootType::timed, .fuse = 0.5f});
  // A fuse burst made at 0.5 s would stay until 3.5 s, so at 2 s a second one would still be
  // counted.
  runUntil(2);
  EXPECT_EQ(count<ExplosionOnAir>(), 1u);
  EXPECT_EQ(engine->find("ExplosionMobileDamageApply"), nullptr);
}

TEST_F(ShellTest, FuseBurstLeavesTheShellFlyingAndTheLightKindUsesItsResource) {
  for (bool lite : {false, true}) {
    start("[]");
    BulletController& shell = fire({.seeking = false, .type = ShootType::timed, .fuse = 0.5f, .lite = lite});
    steps(1);
    EXPECT_FALSE(obj("FlakBullet").findChild("Trail Left")->activeSelf()) << "no trail unless it seeks";
    EXPECT_EQ(shell.damageToApplyOnHit, 20) << "the shared damage replaces what the gun handed over";
    // 0.45 and 0.55 bracket the 0.5 s fuse; the burst is then due to go at 3.5 s, hence the look
    // at 3.6.
    runUntil(0.45);
    EXPECT_EQ(bursts(), 0u);
    runUntil(0.55);
    ASSERT_EQ(bursts(), 1u);
    EXPECT_EQ(burst()->object().name(), lite ? "ExplosionMobileDamageApply" : "FlakAirBurst");
    EXPECT_EQ(burst()->explosionToPlayer, lite) << "as its template has it";
    EXPECT_TRUE(exists("FlakBullet")) << "the shell flies on";
    runUntil(3.6);
    EXPECT_EQ(bursts(), 0u) << "the shell removes its burst 3 s later";
    runUntil(14.1);
    EXPECT_FALSE(exists("FlakBullet")) << "a shell lives 14 s";
  }
}

// The armour box spans z -7 to 13, so a shell placed at z 1.5 starts inside it and touches at
// once. The player is about 200 away, too far for a proximity burst to blur the result.
TEST_F(ShellTest, ContactsOfSeekingAndPlainShells) {
  // A wall right ahead, an enemy's part behind it, and another shell in the way.
  const std::string scene = "[" + dummy("Heli", "Player", {0, 0, 200}) + R"(,
    {"name": "Tank", "components": [{"type": "DamageLog"}], "children": [)" +
                            dummy("Armour", "enemy", {0, 0, 3}, {20, 20, 20}) + R"(]},
    {"name": "OtherBullet", "position": [30, 0, 3], "components": [{"type": "BoxCollider", "fields": {"size": [20, 20, 20]}}]}])";
  struct Case {
    Vec3 at;
    bool seeking;
    bool removed;
    // Holds 0 or 1 for whether a flash exists, since the lookup by name does not count them.
    size_t flashes;
    size_t damageToTank;
  } cases[] = {
      {{30, 0, 1.5f}, true, false, 0, 0},  // another shell: ignored
      {{0, 0, 1.5f}, true, true, 1, 0},    // the armour: a flash, and gone
      {{0, 0, 1.5f}, false, false, 1, 1},  // plain shell: a flash, the sound, 20 to the enemy's root
  };
  for (const auto& c : cases) {
    start(scene);
    fire({.at = c.at, .target = c.seeking ? "Heli" : nullptr, .seeking = c.seeking});
    steps(2);
    EXPECT_EQ(!exists("FlakBullet"), c.removed) << vec(c.at) << (c.seeking ? " seeking" : " plain");
    EXPECT_EQ(engine->find("HitExplosion") ? 1u : 0u, c.flashes) << vec(c.at);
    // Read from the parent, which has no collider: an entry here proves that the hit on the child
    // was passed up to the root.
    auto& log = get<DamageLog>("Tank");
    ASSERT_EQ(log.damage.size(), c.damageToTank);
    if (c.damageToTank) {
      EXPECT_EQ(log.damage[0], 20);
    }
  }
}

TEST_F(ShellTest, ProximityBurstPlaysItsSoundOnlyWhenNoRunTimeSoundExists) {
  for (bool soundPlaying : {false, true}) {
    start("[" + dummy("Heli", "Player", {0, 0, 0}) + "]");
    // A bare object with only the name and no SoundRunTime component. It is enough to suppress the
    // sound, and the count by type below stays 0.
    if (soundPlaying) engine->createObject("SoundRunTime");
    fire({.at = {20, 0, 0}, .target = "Heli"});
    steps(1);
    EXPECT_EQ(bursts(), 1u);
    EXPECT_EQ(count<TarnFlakFramework::SoundRunTime>(), soundPlaying ? 0u : 1u);
  }
}

// Damage is 20 x (1 - distance / 50), measured to the object's centre: 25 gives 10, 47 gives 1.2.
// At 48 it would be 0.8, so nothing is sent although the box lies within the radius.
TEST_F(ShellTest, BurstFallsOffLinearlyAndSendsNothingOnceBelowOne) {
  start("[" + dummy("Centre", "Player", {0, 0, 0}, {1, 1, 1}) + ", " +
        dummy("At25", "Player", {25, 0, 0}, {1, 1, 1}) + ", " +
        dummy("At47", "Player", {0, 47, 0}, {1, 1, 1}) + ", " +
        dummy("At48", "Player", {0, 0, -48}, {1, 1, 1}) + ", " +
        dummy("Enemy", "enemy", {10, 0, 0}, {1, 1, 1}) + "]");
  ExplosionOnAir& b = burstAt({0, 0, 0}, true);
  steps(1);
  EXPECT_EQ(b.radiusImpact, 50);
  EXPECT_EQ(b.damage, 20);
  struct Case {
    const char* name;
    std::vector<float> damage;
  } cases[] = {{"Centre", {20}}, {"At25", {10}}, {"At47", {1.2f}}, {"At48", {}}, {"Enemy", {}}};
  for (const auto& c : cases) {
    const auto& got = get<DamageLog>(c.name).damage;
    ASSERT_EQ(got.size(), c.damage.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.damage[i], 1e-4f) << c.name;
  }
  // Centred on the enemy and within reach of the player's boxes. Centre keeping its single entry
  // shows both that this burst passes it by and that the first one does not send again.
  burstAt({10, 0, 0}, false);
  steps(1);
  EXPECT_EQ(get<DamageLog>("Enemy").damage.size(), 1u) << "a burst not aimed at the player hurts enemies";
  EXPECT_EQ(get<DamageLog>("Centre").damage.size(), 1u);
}

// Damage goes out per collider found, not per object, so an object built from several colliders
// takes the hit several times.
TEST_F(ShellTest, ObjectWithTwoCollidersInTheBurstGetsTwoMessages) {
  start(R"([{"name": "Heli", "tag": "Player", "components": [{"type": "BoxCollider"},
           {"type": "SphereCollider", "fields": {"center": [0, 2, 0]}}, {"type": "DamageLog"}]}])");
  burstAt({0, 0, 5}, true);
  steps(1);
  EXPECT_EQ(get<DamageLog>("Heli").damage.size(), 2u);
}

// At 9.9 of radius 10 the amount is 10 x (1 - 0.99) = 0.1, which a normal burst would drop for
// being below one.
TEST_F(ShellTest, CustomBurstReachesEveryNamedColliderAndItsParentsWithAnyAmount) {
  start(R"([{"name": "Site", "components": [{"type": "DamageLog"}], "children": [
           {"name": "flakOne", "position": [9.9, 0, 0], "components": [{"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}}, {"type": "DamageLog"}]},
           {"name": "bunker", "position": [0, 0, 3], "components": [{"type": "BoxCollider"}, {"type": "DamageLog"}]}]}])");
  ExplosionOnAir& b = burstAt({0, 0, 0}, false);
  // Set before the next step, because the burst deals its damage in its first frame.
  b.customControlled = true;
  b.radiusImpact = 10;
  b.damage = 10;
  steps(1);
  auto& child = get<DamageLog>("flakOne");
  auto& parent = get<DamageLog>("Site");
  ASSERT_EQ(child.damage.size(), 1u);
  EXPECT_NEAR(child.damage[0], 0.1f, 1e-4f) << "no lower limit";
  // Exactly one entry also shows that the nearer bunker, whose name does not match, sent nothing
  // up to the shared parent.
  ASSERT_EQ(parent.damage.size(), 1u) << "sent upwards";
  EXPECT_TRUE(get<DamageLog>("bunker").damage.empty());
  EXPECT_TRUE(engine->log().contains("*************************** : flakOne : flak"));
}

}  // namespace
}  // namespace quelmo::testing
