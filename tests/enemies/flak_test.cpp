// The flak gun on the shipped template: its schedule, target choice, aiming, volleys and life.

#include <glm/geometric.hpp>

#include <cmath>

#include "common/SoundRunTime.h"
#include "enemies/BulletController.h"
#include "enemies/FlakControllerAsEnemy.h"
#include "platform/physics/rigidbody.h"
#include "tests/enemies/enemy_fixture.h"

namespace quelmo::testing {
namespace {

using TarnFlakFramework::BulletController;
using TarnFlakFramework::FlakControllerAsEnemy;

class FlakTest : public EnemyFixture {
 protected:
  FlakControllerAsEnemy& gun() const { return get<FlakControllerAsEnemy>("Flak"); }
  Engine& loadGun(const std::string& others = "") {
    return load("[" + placed("Flak", "Enemies/FlakGun", {0, 0, 0}) + (others.empty() ? "" : ", " + others) +
                "]");
  }
  // One frame, noting the time of a volley (the frame in which the gun stops being ready) in `volleys`.
  void frame() {
    bool ready = !exists("Flak") || gun().readyToShoot();
    engine->step();
    if (ready && exists("Flak") && !gun().readyToShoot()) volleys.push_back(engine->time());
  }
  void run(double seconds) {
    while (engine->time() + 1e-9 < seconds) frame();
  }
  // The volleys of the run to `seconds`.
  std::vector<double> volleysUntil(double seconds) {
    size_t before = volleys.size();
    run(seconds);
    return {volleys.begin() + static_cast<long>(before), volleys.end()};
  }
  std::vector<double> volleys;
  SceneObject& addTagged(const std::string& name, Vec3 p, const std::string& tag = "Player") {
    SceneObject& o = engine->createObject(name);
    o.setTag(tag);
    o.transform().setPosition(p);
    return o;
  }
  std::string targetName() const { return gun().target.get() ? gun().target->name() : "none"; }
  float yaw() const { return quatToEuler(gun().blockGroup->transform().rotation()).y; }
  float pitch() const {
    return glm::degrees(std::asin(glm::clamp(gun().cannonsGroup->transform().forward().y, -1.0f, 1.0f)));
  }
};

TEST_F(FlakTest, TargetChecksBeginAt5_5sAndAutomaticFireWaitsForTheTenSecondRepetition) {
  struct Case {
    double appearsAt;
    Vec3 at;
    double takenBy;  // the first target check after it appeared
    std::vector<double> volleys;
  } cases[] = {
      // Taken by the first check at 5.5 s, which fires at once: no physics step has measured the 3000 units
      // yet, so the distance is still 0. The following checks see the distance and hold fire.
      {1, {0, 50, 3000}, 5.5, {5.5}},
      // No tagged object until 12 s: the checks at 5.5 s and every 10 s find no target, so the first volley
      // comes with the check at 15.5 s.
      {12, {0, 50, 500}, 12.5, {15.5}},
  };
  for (const auto& c : cases) {
    volleys.clear();
    loadGun();
    gun().MinMaxFlaksShootRateSeconds = {30, 30};  // one automatic volley in the window
    run(c.appearsAt);
    addTagged("Heli", c.at);
    while (engine->time() + 1e-9 < c.takenBy - 0.05) {
      frame();
      ASSERT_EQ(targetName(), "none") << "at " << engine->time();
    }
    run(c.takenBy + 0.05);
    EXPECT_EQ(targetName(), "Heli");
    run(40);
    const std::vector<double>& v = volleys;
    ASSERT_EQ(v.size(), c.volleys.size()) << "appearing at " << c.appearsAt;
    for (size_t i = 0; i < v.size(); ++i)
      EXPECT_NEAR(v[i], c.volleys[i], 0.05) << "appearing at " << c.appearsAt;
  }
}

TEST_F(FlakTest, AutomaticFireOnlyNearerThanItsRangeThenAtRandomPauses) {
  for (auto [range, fires] : {std::pair{1499.0f, true}, {1500.0f, false}}) {
    volleys.clear();
    // The turret sits 1.5 above the gun's origin; the distance is measured from it.
    loadGun(dummy("Heli", "Player", {0, 1.5f, range}));
    std::vector<double> v = volleysUntil(40);
    EXPECT_EQ(gun().targetDistance(), range);
    if (!fires) {
      EXPECT_TRUE(v.empty()) << "at " << range << " the gun tracks but holds fire";
      EXPECT_EQ(targetName(), "Heli");
      continue;
    }
    ASSERT_GE(v.size(), 4u);
    EXPECT_NEAR(v[0], 5.5, 0.05);
    for (size_t i = 1; i < v.size(); ++i) {
      EXPECT_GE(v[i] - v[i - 1], 5 - 0.05) << "volley " << i;
      EXPECT_LE(v[i] - v[i - 1], 10 + 0.05) << "volley " << i;
    }
  }
}

TEST_F(FlakTest, NearestTaggedObjectFromTheGunsOwnPlaceAndTheLaterOfEqualOnesWins) {
  // A and B are 100 from the gun's origin; C is farther from the origin but nearer to the turret.
  loadGun(dummy("A", "Player", {100, 0, 0}) + ", " + dummy("B", "Player", {0, 0, -100}) + ", " +
          dummy("C", "Player", {0, 101.4f, 0}) + ", " + dummy("D", "Untagged", {0, 0, 10}));
  runUntil(0.6);
  EXPECT_EQ(targetName(), "B");
}

TEST_F(FlakTest, TargetIsReplacedOnlyByTaggedObjects) {
  loadGun(dummy("A", "Player", {0, 50, 400}));
  runUntil(1);
  EXPECT_EQ(targetName(), "A");
  obj("A").setTag("Untagged");
  runUntil(8);
  EXPECT_EQ(targetName(), "A") << "no tagged object: the current target stays";
  addTagged("B", {0, 50, 900});
  runUntil(9.1);
  EXPECT_EQ(targetName(), "B");
}

TEST_F(FlakTest, DestroyedTargetIsReplacedWithinASecondAndAutomaticFireEnds) {
  loadGun(dummy("A", "Player", {0, 50, 400}) + ", " + dummy("B", "Player", {0, 80, 900}));
  gun().MinMaxFlaksShootRateSeconds = {5.3f, 5.3f};  // the next check at 10.8 s, between target checks
  std::vector<double> v = volleysUntil(10.6);
  ASSERT_EQ(v.size(), 1u);
  engine->destroy(obj("A"));
  v = volleysUntil(11.6);
  EXPECT_EQ(targetName(), "B") << "picked at the 11.5 s check";
  EXPECT_TRUE(volleysUntil(60).empty()) << "the check at 10.8 s found no target: automatic fire has ended";
  float before = yaw();
  obj("B").transform().setPosition({600, 80, 0});
  steps(10);
  EXPECT_NE(yaw(), before) << "it keeps aiming";
}

TEST_F(FlakTest, LifeFallsWithEachHitAndOnlyAGunWithAnExplosionDies) {
  struct Case {
    std::vector<float> hits;
    bool withExplosion;
    float lifeAfter;
    bool destroyed;
  } cases[] = {
      {{20, 20, 20, 20}, true, 20, false}, {{20, 20, 20, 20, 20}, true, 0, true},
      {{99.5f}, true, 0.5f, true},         {{99}, true, 1, false},
      {{1000}, false, -900, false},
  };
  for (const auto& c : cases) {
    loadGun();
    if (!c.withExplosion) gun().explosionOnDestroyed.reset();
    steps(1);
    size_t sounds = count<TarnFlakFramework::SoundRunTime>();
    for (float h : c.hits) {
      EXPECT_FALSE(obj("Flak").destroyPending());
      send("Flak", "ApplyDamage", Value(h));
    }
    EXPECT_FLOAT_EQ(gun().life(), c.lifeAfter);
    steps(1);
    EXPECT_EQ(exists("Flak"), !c.destroyed);
    EXPECT_EQ(exists("BigExplosion"), c.destroyed);
    EXPECT_EQ(count<TarnFlakFramework::SoundRunTime>(), sounds + (c.destroyed ? 1 : 0));
  }
}

TEST_F(FlakTest, ExplosionSoundIsSkippedWhileARunTimeSoundPlays) {
  loadGun();
  steps(1);
  engine->createObject("SoundRunTime");
  send("Flak", "ApplyDamage", Value(100.0f));
  steps(1);
  EXPECT_FALSE(exists("Flak"));
  EXPECT_TRUE(exists("BigExplosion"));
  EXPECT_EQ(count<TarnFlakFramework::SoundRunTime>(), 0u);
}

TEST_F(FlakTest, ButtonFiresOnlyByItsNameAndNotDuringThePause) {
  loadGun(dummy("Heli", "Player", {0, 60, 5000}) +
          R"(, {"name": "ButtonFireOnFlak"}, {"name": "OtherButton"})");
  steps(1);
  auto press = [&](const char* button) {
    send("Flak", "gotButtonClick", Value(&obj(button)));
    steps(1);
    return count<BulletController>();
  };
  EXPECT_EQ(press("OtherButton"), 0u);
  EXPECT_EQ(press("ButtonFireOnFlak"), 4u) << "one shell per muzzle";
  EXPECT_FALSE(gun().readyToShoot());
  runUntil(1.5);
  EXPECT_EQ(press("ButtonFireOnFlak"), 4u) << "ignored during the 2 s pause";
  runUntil(2.2);
  EXPECT_TRUE(gun().readyToShoot());
  EXPECT_EQ(press("ButtonFireOnFlak"), 8u);
}

TEST_F(FlakTest, ShellsOfOneVolleyShareSpeedFuseAndKindAndEachVolleyDrawsAnew) {
  loadGun(dummy("Heli", "Player", {0, 200, 1000}));
  runUntil(1);
  EXPECT_EQ(gun().cannonsYRotCalibrationFactor, 2) << "the start-up sets it";
  std::vector<float> heights;
  int volleys = 0;
  while (volleys < 4 && engine->time() < 60) {
    bool ready = gun().readyToShoot();
    engine->step();
    if (!ready || gun().readyToShoot()) continue;
    ++volleys;
    heights.push_back(gun().cannonsYRotCalibrationFactor);
    auto shells = engine->findObjectsOfType<BulletController>();
    std::vector<BulletController*> fresh;
    for (auto* s : shells)
      if (!s->started()) fresh.push_back(s);
    ASSERT_EQ(fresh.size(), 4u) << "volley " << volleys;
    const auto& data = gun().shootDataContainer.front();
    EXPECT_GE(data.bulletSpeed, 1000);
    EXPECT_LE(data.bulletSpeed, 5000);
    EXPECT_GE(data.ifShootTimedExplodeAtSeconds, 1);
    EXPECT_LE(data.ifShootTimedExplodeAtSeconds, 4);
    for (auto* s : fresh) {
      EXPECT_EQ(s->shootType, data.shootType);
      EXPECT_EQ(s->shootTypeTimedSeconds, data.ifShootTimedExplodeAtSeconds);
      EXPECT_TRUE(s->autoFindTarget);
      EXPECT_TRUE(s->isEnemyBullet);
      EXPECT_EQ(s->targetToHit.get(), &obj("Heli"));
    }
    steps(1);  // the launch force acts in the next physics step: bulletSpeed x 0.02 units a second
    for (auto* s : fresh) {
      auto& body = *s->object().getComponent<physics::Rigidbody>();
      EXPECT_NEAR(glm::length(body.velocity()), data.bulletSpeed * 0.02f, 1e-2f);
      EXPECT_FALSE(body.useGravity);
    }
  }
  ASSERT_EQ(volleys, 4);
  for (float h : heights) {
    EXPECT_EQ(h, std::floor(h));
    EXPECT_GE(h, 6);
    EXPECT_LE(h, 11);
  }
}

TEST_F(FlakTest, TurretTurnsAtMostItsRateAndBarrelsPitchToTheCalibratedHeight) {
  loadGun(dummy("Heli", "Player", {0, 1.5f, 500}));
  gun().startShootAtMeter = 0;  // no volley: the aiming height stays the start-up's 2
  runUntil(1);
  EXPECT_NEAR(yaw(), 0, 1e-3f);
  // Rotate-towards by one physics step: 60 degrees a second x 0.02 s = 1.2 degrees at most.
  struct Turn {
    float bearing, turned;
  } turns[] = {{90, 1.2f}, {-30, -1.2f}, {0.5f, 0.5f}, {1.2f, 1.2f}, {-0.2f, -0.2f}};
  for (const auto& t : turns) {
    float b = glm::radians(t.bearing);
    obj("Heli").transform().setPosition({500 * std::sin(b), 1.5f, 500 * std::cos(b)});
    gun().blockGroup->transform().setRotation(kQuatIdentity);
    steps(1);
    EXPECT_NEAR(std::remainder(yaw(), 360.0f), t.turned, 1e-3f) << "bearing " << t.bearing;
  }
  // Elevation: atan2(h + 2, L), h the height over the turret's plane (y 1.5), L from the barrels' pivot
  // (0, 2.55, 0.3 when facing +z) to the target dropped into that plane.
  struct Aim {
    Vec3 at;
    float pitch;
  } aims[] = {
      {{0, 101.5f, 500}, glm::degrees(std::atan2(102.0f, std::hypot(499.7f, 1.05f)))},
      {{0, 1.5f, 500}, glm::degrees(std::atan2(2.0f, std::hypot(499.7f, 1.05f)))},
      {{0, -18.5f, 200}, glm::degrees(std::atan2(-18.0f, std::hypot(199.7f, 1.05f)))},
      {{0, 601.5f, 100}, glm::degrees(std::atan2(602.0f, std::hypot(99.7f, 1.05f)))},
  };
  for (const auto& a : aims) {
    obj("Heli").transform().setPosition(a.at);
    steps(100);
    EXPECT_NEAR(pitch(), a.pitch, 0.01f) << "target at " << vec(a.at);
    EXPECT_NEAR(std::remainder(yaw(), 360.0f), 0, 1e-3f);
  }
}

}  // namespace
}  // namespace quelmo::testing
