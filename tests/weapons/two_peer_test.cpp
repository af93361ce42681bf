// Two peers and the real room service on loopback, each flying its own networked helicopter: a launch
// becomes one local missile on every peer, each seeking its own tag; a key drop of a bomb reaches both
// peers and only from the presser's own helicopter, a touch drop stays on its peer; a shot shows on both
// and hurts once.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/net_system.h"
#include "tests/platform/net/engine_peers.h"
#include "tests/weapons/weapons_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXBombLauncher;
using TarnHeliproject::KXBombTraiectory;
using TarnHeliproject::KXHeliMissileLauncer;
using TarnHeliproject::KXHeliWeapons;
using TarnHeliproject::MissileTrajectory;

class TwoPeerWeaponsTest : public WeaponsFixture {
 protected:
  TwoPeerWeaponsTest() {
    for (const char* probe : {"TracerProbe", "BombProbe"})
      writeTemplate(std::string("Test/") + probe, std::string(R"({"object": {"name": ")") + probe +
                                                      R"(", "components": [{"type": "Spawned"}]}})");
    // A target in front of the pilot's helicopter, on every peer.
    writeFile(dir / "build.json", R"({"scenes": ["Arena"]})");
    writeFile(dir / "scenes" / "Arena.json", "{\"objects\": [" + kGround + "," + kFollowCamera + R"(,
        {"name": "Target", "position": [0, 1, 30], "components": [
           {"type": "BoxCollider", "fields": {"size": [4, 4, 1]}}, {"type": "DamageProbe"}]}]})");
  }

  Engine& addPeer(const std::string& name) {
    Engine& e = peers_.addEngine(name, registry, dir);
    installContent(e);
    physics::installPhysics(e);
    audio::installAudio(e);
    net::installNet(e);
    std::vector<std::string> problems;
    inputOf(e).loadAxes(dir / "input.json", problems);
    EXPECT_TRUE(e.loadSceneNow("Arena"));
    peers_.joinRoom(e, name, "weapons");
    return e;
  }
  bool runUntil(const std::function<bool()>& done) { return peers_.runUntil(done, std::chrono::seconds(10)); }
  void runFor(Engine& clock, double seconds) {
    const double end = clock.time() + seconds;
    while (clock.time() < end) peers_.round();
    peers_.settle();
  }
  // The helicopter of `owner`'s player as `on` has it (its own, or its copy), found by the player's name.
  static SceneObject& heliOf(Engine& on, const std::string& owner) {
    for (auto* h : on.findObjectsOfType<TarnHeliproject::KXHelicopterScript>())
      if (h->object().name() == owner) return h->object();
    throw std::runtime_error("no helicopter of " + owner);
  }
  template <class T>
  static T& of(Engine& on, const std::string& owner) {
    return *heliOf(on, owner).getComponent<T>();
  }
  template <class T>
  static size_t countOf(Engine& e) {
    return e.findObjectsOfType<T>().size();
  }

  // Both peers in the room, each with its own helicopter known to the other under its player's name.
  void twoHelicopters() {
    pilot_ = &addPeer("Pilot");
    watcher_ = &addPeer("Watcher");
    ASSERT_NE(net::netOf(*pilot_).instantiate("VantroVehicles/KXHelicopterReal", {0, 0, 0}, kQuatIdentity),
              nullptr);
    ASSERT_NE(net::netOf(*watcher_).instantiate("VantroVehicles/KXHelicopterReal", {20, 0, 0}, kQuatIdentity),
              nullptr);
    auto named = [](Engine& e) {
      int n = 0;
      for (auto* h : e.findObjectsOfType<TarnHeliproject::KXHelicopterScript>())
        n += h->object().name() == "Pilot" || h->object().name() == "Watcher";
      return n == 2;
    };
    ASSERT_TRUE(runUntil([&] { return named(*pilot_) && named(*watcher_); })) << "the helicopters never met";
    runFor(*pilot_, 0.3);  // the guns' timers pass their delay
  }

  EnginePeers peers_;
  Engine* pilot_ = nullptr;
  Engine* watcher_ = nullptr;
};

TEST_F(TwoPeerWeaponsTest, ALaunchMakesOneLocalMissileOnEachPeerSeekingThatPeersTag) {
  twoHelicopters();
  of<KXHeliMissileLauncer>(*pilot_, "Pilot").MUI_ShootHeatSeeking();
  ASSERT_TRUE(runUntil([&] {
    return countOf<MissileTrajectory>(*pilot_) == 1 && countOf<MissileTrajectory>(*watcher_) == 1;
  }));
  peers_.settle(5);
  for (Engine* e : {pilot_, watcher_}) {
    SCOPED_TRACE(e->config().name);
    auto missiles = e->findObjectsOfType<MissileTrajectory>();
    ASSERT_EQ(missiles.size(), 1u) << "one missile, of this peer's own";
    EXPECT_TRUE(missiles[0]->isHeatSeeking);
    EXPECT_EQ(missiles[0]->ownerName, "Pilot");
    EXPECT_EQ(missiles[0]->object().getComponent<net::NetworkView>(), nullptr) << "not a networked object";
    EXPECT_EQ(logCount(*e, std::string(kOwnerLine) + "Pilot"), 1);
    // On the shooter's peer the watcher's helicopter is "remote"; on the watcher's it is its "Player".
    SceneObject* target = missiles[0]->object().getComponent<KXObjectiveFinder>()->target.get();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, &heliOf(*e, "Watcher"));
    EXPECT_EQ(target->tag(), e == pilot_ ? "remote" : "Player");
  }
  EXPECT_EQ(logCount(*watcher_, kLaunchLine), 0) << "only the shooter's peer ran the launch";

  // A straight missile likewise, seeking nothing.
  runFor(*pilot_, 0.5);
  of<KXHeliMissileLauncer>(*pilot_, "Pilot").MUI_Shoot();
  ASSERT_TRUE(
      runUntil([&] { return logCount(*pilot_, kOwnerLine) == 2 && logCount(*watcher_, kOwnerLine) == 2; }));
  for (Engine* e : {pilot_, watcher_}) {
    int straight = 0;
    for (auto* m : e->findObjectsOfType<MissileTrajectory>()) straight += !m->isHeatSeeking;
    EXPECT_EQ(straight, 1) << e->config().name;
  }
}

TEST_F(TwoPeerWeaponsTest, AKeyDropReachesBothPeersFromThePressersHelicopterOnlyAndATouchDropStaysHome) {
  twoHelicopters();
  // Bombs that stay where they were made, so they can be counted and placed.
  for (Engine* e : {pilot_, watcher_})
    for (const char* owner : {"Pilot", "Watcher"})
      of<KXBombLauncher>(*e, owner).bomb = e->resources().require<Template>("Test/BombProbe");
  auto probes = [](Engine& e) {
    std::vector<SceneObject*> made;
    for (auto* s : e.findObjectsOfType<Spawned>())
      if (s->object().name() == "BombProbe") made.push_back(&s->object());
    return made;
  };
  auto bombs = [&](Engine& e) { return probes(e).size(); };
  auto pressX = [&](Engine& e) {
    inputOf(e).queueKey("X", true);
    peers_.round();
    inputOf(e).queueKey("X", false);
    peers_.round();
  };
  pressX(*pilot_);
  ASSERT_TRUE(runUntil([&] { return bombs(*pilot_) == 1 && bombs(*watcher_) == 1; }));
  runFor(*pilot_, 0.6);
  EXPECT_EQ(bombs(*pilot_), 1u);
  EXPECT_EQ(bombs(*watcher_), 1u);
  EXPECT_FALSE(of<KXBombLauncher>(*watcher_, "Pilot").bombFired) << "the copy ran the drop and is done";

  // The watcher's X drops from the watcher's helicopter alone: the pilot's copy there sends nothing.
  pressX(*watcher_);
  runFor(*pilot_, 0.8);
  EXPECT_EQ(bombs(*pilot_), 2u);
  EXPECT_EQ(bombs(*watcher_), 2u);
  for (Engine* e : {pilot_, watcher_}) {
    float nearestToWatcher = 1e9f;
    for (SceneObject* b : probes(*e))
      nearestToWatcher = std::min(nearestToWatcher, std::abs(b->transform().position().x - 20));
    EXPECT_LT(nearestToWatcher, 2.0f) << "one bomb under the watcher's helicopter on " << e->config().name;
  }

  // A touch drop happens on the pilot's peer only.
  of<KXBombLauncher>(*pilot_, "Pilot").MUI_Bomb();
  runFor(*pilot_, 0.8);
  EXPECT_EQ(bombs(*pilot_), 3u);
  EXPECT_EQ(bombs(*watcher_), 2u);
}

TEST_F(TwoPeerWeaponsTest, AShotShowsItsTracerOnBothPeersAndHurtsOnce) {
  twoHelicopters();
  for (Engine* e : {pilot_, watcher_})
    for (const char* owner : {"Pilot", "Watcher"})
      of<KXHeliWeapons>(*e, owner).tracer = e->resources().require<Template>("Test/TracerProbe");
  auto tracers = [](Engine& e) { return e.statics<SpawnCounts>().byName["TracerProbe"]; };
  auto damage = [](Engine& e) { return testing::componentOf<DamageProbe>(e, "Target").received; };

  inputOf(*pilot_).queueKey("E", true);
  peers_.round();
  inputOf(*pilot_).queueKey("E", false);
  ASSERT_TRUE(runUntil([&] { return tracers(*pilot_) == 1 && tracers(*watcher_) == 1; }));
  peers_.settle();
  EXPECT_EQ(tracers(*pilot_), 1);
  EXPECT_EQ(tracers(*watcher_), 1);
  EXPECT_EQ(damage(*pilot_), (std::vector<float>{5})) << "the owner's peer applies the gun's damage";
  EXPECT_TRUE(damage(*watcher_).empty()) << "and no other peer does";

  // The watcher's E fires the watcher's own gun, never the pilot's copy, whose timer runs all the same.
  KXHeliWeapons& copy = of<KXHeliWeapons>(*watcher_, "Pilot");
  const float timer = copy.weapon_Fire_Timer;
  inputOf(*watcher_).queueKey("E", true);
  peers_.round();
  inputOf(*watcher_).queueKey("E", false);
  ASSERT_TRUE(runUntil([&] { return tracers(*pilot_) == 2 && tracers(*watcher_) == 2; }));
  peers_.settle();
  EXPECT_EQ(tracers(*pilot_), 2) << "one shot, from one helicopter";
  EXPECT_GT(copy.weapon_Fire_Timer, timer);
  EXPECT_EQ(damage(*pilot_).size(), 1u) << "the watcher's gun points past the target";
  for (Engine* e : {pilot_, watcher_})
    for (const auto& entry : e->log().entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
}

}  // namespace
}  // namespace quelmo::testing
