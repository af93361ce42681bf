// Eight players in one room of the shipped "demo scene2" over one real room server, for a minute of
// game time at the world's 30 frames a second: each switches between walking, cars (one of them left
// standing), both motorbikes and the helicopter on its own schedule, and two join half-way through.
// Every peer must see every player's avatars as their owner has them, no player may own two avatars at
// any moment, the late joiners see the names, driver figures and time of day, and no log has an error.

#include <map>

#include "lobby/displayedName.h"
#include "platform/packages/sky_controller.h"
#include "platform/ui/text.h"
#include "tests/world/world_room.h"

namespace quelmo::testing {
namespace {

using net::netOf;

enum class Body { Walk, Car, PoliceBike, Helicopter, SportBike, CarLeftStanding };

class EightPeers : public WorldRoom {
 protected:
  EightPeers() { frameStep_ = 1.0 / 30.0; }

  static const char* kindOf(const SceneObject& o) {
    if (o.getComponent<packages::CarController>()) return "car";
    if (o.getComponent<packages::BikeController>()) return "bike";
    if (o.getComponent<TarnHeliproject::KXHelicopterScript>()) return "helicopter";
    if (o.getComponent("RPGMovement")) return "walker";
    return nullptr;
  }
  // What `e` shows of each player's avatars: owner actor -> kinds with their counts.
  using Seen = std::map<uint32_t, std::map<std::string, int>>;
  static Seen seenIn(Engine& e) {
    Seen seen;
    for (SceneObject* root : e.scene().roots()) {
      if (root->destroyPending() || !root->activeSelf()) continue;
      auto* view = root->getComponent<net::NetworkView>();
      const char* kind = kindOf(*root);
      if (!view || !kind || view->isSceneView()) continue;
      seen[view->ownerActor()][kind] += 1;
    }
    return seen;
  }
  static int ownedAvatars(Engine& e) {
    DVM_VantroDemo& m = manager(e);
    return static_cast<int>(m.ownCars().size() + m.ownBikes().size() + m.ownHelicopters().size() +
                            m.ownWalkers().size());
  }
  static void become(Engine& e, Body body, int index) {
    DVM_VantroDemo& m = manager(e);
    switch (body) {
      case Body::Walk: m.SpawnThirdPerson(); break;
      case Body::Car:
      case Body::CarLeftStanding:
        m.SelectVehicle(index % 16);
        m.Spawn();
        break;
      case Body::PoliceBike: m.Spawn2(); break;
      case Body::Helicopter: m.Spawn8(); break;
      case Body::SportBike: m.Spawn7(); break;
    }
  }
  // The driver figures' visibility of a car (GenderPref's modelMan, modelWoman), when it has them.
  static std::string figuresOf(const SceneObject& car) {
    Component* pref = car.getComponent("GenderPref");
    if (!pref) return "";
    std::string out;
    for (const char* field : {"modelMan", "modelWoman"}) {
      const FieldInfo* f = pref->typeInfo().findField(field);
      auto o = f ? f->get(*pref).asObject() : std::nullopt;
      out += (o && o->get() && o->get()->activeSelf()) ? "1" : "0";
    }
    return out;
  }
};

TEST_F(EightPeers, EightPlayersSwitchBodiesForAMinuteAndEveryPeerSeesEveryAvatar) {
  constexpr int kFirst = 6;
  constexpr int kAll = 8;
  constexpr int kPeriods = 8;
  constexpr double kPeriod = 7.5;  // s: each player takes a new body once a period
  constexpr double kGetOut = 3.0;  // s after taking a car that the left-standing one is left
  constexpr double kCheck = 6.5;   // s into the period: every switch has settled
  const Body schedule[] = {Body::Walk,       Body::Car,       Body::PoliceBike,
                           Body::Helicopter, Body::SportBike, Body::CarLeftStanding};

  std::vector<Engine*> peers;
  for (int i = 0; i < kFirst; ++i) peers.push_back(&player("p" + std::to_string(i), i % 2 ? "woman" : "man"));
  Engine& clock = *peers[0];
  const double start = clock.time();
  auto now = [&] { return clock.time() - start; };
  // Which switches and get-outs have been done, by period and player.
  std::vector<std::vector<int>> done(kPeriods, std::vector<int>(kAll, 0));
  std::vector<std::vector<double>> switchedAt(kPeriods, std::vector<double>(kAll, 0));
  std::vector<bool> checked(kPeriods, false);
  int worstOwned = 0;
  std::string worstWhere;

  while (now() < kPeriods * kPeriod) {
    const int period = std::min(kPeriods - 1, static_cast<int>(now() / kPeriod));
    const double into = now() - period * kPeriod;
    // Half-way through, two more players come in and look around.
    if (period == kPeriods / 2 && peers.size() < kAll) {
      const size_t before = peers.size();
      for (int i = kFirst; i < kAll; ++i)
        peers.push_back(&player("p" + std::to_string(i), i % 2 ? "woman" : "man"));
      runFor(2);
      Engine& master = *peers[0];
      for (size_t j = before; j < peers.size(); ++j) {
        Engine& late = *peers[j];
        SCOPED_TRACE(late.config().name);
        auto* skyHere = late.findObjectOfType<packages::SkyController>();
        auto* skyThere = master.findObjectOfType<packages::SkyController>();
        EXPECT_NEAR(skyHere->timeOfDay, skyThere->timeOfDay, 0.02f) << "the room's time of day";
        EXPECT_EQ(skyHere->day, skyThere->day);
        int named = 0;
        for (auto* tag : late.findObjectsOfType<displayedName>()) {
          auto* view = tag->object().getComponent<net::NetworkView>();
          if (!view || view->isMine()) continue;
          EXPECT_EQ(tag->Myname1->text, netOf(late).playerNameOf(view->ownerActor())) << tag->object().name();
          named += 1;
          if (!tag->object().getComponent<packages::CarController>()) continue;
          SceneObject* ownerCopy = nullptr;
          for (Engine* p : peers)
            if (netOf(*p).localPlayer().actor == view->ownerActor()) ownerCopy = copyOf(*p, view->id());
          ASSERT_NE(ownerCopy, nullptr);
          EXPECT_EQ(figuresOf(tag->object()), figuresOf(*ownerCopy)) << "driver figures of " << tag->object().name();
        }
        EXPECT_GE(named, kFirst - 1) << "the others' avatars carry their names";
      }
      continue;
    }
    for (size_t i = 0; i < peers.size(); ++i) {
      const Body body = schedule[(static_cast<size_t>(period) + i) % std::size(schedule)];
      int& step = done[static_cast<size_t>(period)][i];
      if (step == 0 && into >= 0.25 * static_cast<double>(i)) {
        become(*peers[i], body, period * kAll + static_cast<int>(i));
        switchedAt[static_cast<size_t>(period)][i] = now();
        step = 1;
      } else if (step == 1 && body == Body::CarLeftStanding &&
                 now() >= switchedAt[static_cast<size_t>(period)][i] + kGetOut) {
        manager(*peers[i]).SendCarExit();
        step = 2;
      }
    }
    round();
    for (Engine* e : peers) {
      const int owned = ownedAvatars(*e);
      if (owned > worstOwned) {
        worstOwned = owned;
        worstWhere = e->config().name + " at " + std::to_string(now()) + " s";
      }
    }
    if (!checked[static_cast<size_t>(period)] && into >= kCheck) {
      checked[static_cast<size_t>(period)] = true;
      SCOPED_TRACE("period " + std::to_string(period));
      // The owners' own view of their avatars is what every other peer shows of them, once what the
      // last switches sent has crossed the room service (a busy machine delays it by wall time).
      Seen truth;
      auto agree = [&] {
        truth.clear();
        for (Engine* e : peers) {
          const uint32_t me = netOf(*e).localPlayer().actor;
          truth[me] = seenIn(*e)[me];
        }
        for (Engine* e : peers)
          if (seenIn(*e) != truth) return false;
        return true;
      };
      runUntil(agree);
      for (Engine* e : peers) {
        const uint32_t me = netOf(*e).localPlayer().actor;
        EXPECT_GE(truth[me].size(), 1u) << e->config().name << " has a body";
      }
      for (Engine* e : peers) EXPECT_EQ(seenIn(*e), truth) << "as " << e->config().name << " sees the room";
    }
  }
  EXPECT_LE(worstOwned, 1) << worstWhere;
  for (bool c : checked) EXPECT_TRUE(c);
  for (Engine* e : peers)
    for (const auto& entry : e->log().entries())
      EXPECT_NE(entry.level, LogLevel::Error) << e->config().name << ": " << entry.text;
}

}  // namespace
}  // namespace quelmo::testing
