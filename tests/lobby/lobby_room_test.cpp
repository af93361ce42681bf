// The lobby manager, the shared clock and the name tags of the shipped "demo scene2" with the real
// room service on loopback and several client engines in one process, all driven from this thread.

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>

#include <chrono>
#include <memory>
#include <vector>

#include "chat/chat.h"
#include "lobby/DVM_VantroManager.h"
#include "lobby/lobby.h"
#include "lobby/nameFromAPI.h"
#include "platform/net/net_system.h"
#include "platform/packages/packages.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/ui_types.h"
#include "server/server.h"
#include "tests/support/test_paths.h"
#include "world/VantroTime.h"
#include "world/world.h"

namespace quelmo {
namespace {

class LobbyRoom : public ::testing::Test {
 protected:
  LobbyRoom() {
    server::ServerSettings s;
    s.port = 0;
    s.statsIntervalMs = 20;
    server_ = std::make_unique<server::Server>(s, std::make_shared<spdlog::logger>("rs", std::make_shared<spdlog::sinks::null_sink_mt>()));
    auto started = server_->start();
    if (!started.ok()) ADD_FAILURE() << started.error();
    registry_ = std::make_shared<TypeRegistry>();
    net::registerTypes(*registry_);
    render::registerTypes(*registry_);
    physics::registerTypes(*registry_);
    packages::registerTypes(*registry_);
    ui::registerTypes(*registry_);
    lobby::registerTypes(*registry_);
    chat::registerTypes(*registry_);
    world::registerTypes(*registry_);
  }

  Engine& addPeer(const std::string& name) {
    EngineConfig c;
    c.name = name;
    c.registry = registry_;
    c.seed = engines_.size() + 7;
    c.captureLog = true;
    c.contentDir = testing::sourceContentFolder();
    c.configDir = testing::freshTestFolder() / name;
    c.dataDir = c.configDir / "data";
    Engine& e = *engines_.emplace_back(std::make_unique<Engine>(c));
    installContent(e);
    net::NetSettings ns;
    ns.settingsFile = c.configDir / "room-service.json";
    ns.serverOverride = "127.0.0.1:" + std::to_string(server_->port());
    net::installNet(e, ns);
    EXPECT_TRUE(e.loadSceneNow("demo scene2"));
    return e;
  }

  void round() {
    server_->poll(1);
    for (auto& e : engines_) e->step();
  }
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      round();
    }
    return true;
  }
  static std::vector<std::string> lobbyLines(Engine& e) {
    static const std::vector<std::string> kKnown = {
        "Connecting To Vantro Server", "Joined Lobby", "Joining to random room has failed!, Creating new room...",
        "Joined Room", "callmasterclient", "setonclients"};
    std::vector<std::string> out;
    for (const auto& entry : e.log().entries()) {
      for (const auto& k : kKnown) {
        if (entry.text == k) out.push_back(entry.text);
      }
    }
    return out;
  }
  static VantroTime& clock(Engine& e) { return *e.find("Nivra[Sky] Controller")->getComponent<VantroTime>(); }

  std::unique_ptr<server::Server> server_;
  std::shared_ptr<TypeRegistry> registry_;
  std::vector<std::unique_ptr<Engine>> engines_;
};

TEST_F(LobbyRoom, FirstCreatesSecondJoinsAndClocksAgree) {
  Engine& a = addPeer("a");
  ASSERT_TRUE(runUntil([&] { return net::netOf(a).inRoom() && a.log().contains("setonclients"); }));
  EXPECT_EQ(lobbyLines(a), (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby",
                                                     "Joining to random room has failed!, Creating new room...",
                                                     "Joined Room", "callmasterclient", "setonclients"}));
  // The room is named by the drawn number, in plain decimal.
  auto* manager = a.findObjectOfType<DVM_VantroManager>();
  EXPECT_EQ(net::netOf(a).roomName(), std::to_string(static_cast<int>(manager->numroom)));

  // The master runs at 21.5 h on day 12; the newcomer's own sky says 9 h on day 3, month 6.
  auto& skyA = *clock(a).atc;
  skyA.setTimeOfDay(21.5f);
  skyA.setMonth(5);
  skyA.setDay(12);
  skyA.hoursPerSecond = 0;
  Engine& b = addPeer("b");
  auto& skyB = *clock(b).atc;
  skyB.hoursPerSecond = 0;
  skyB.setTimeOfDay(9);
  skyB.setDay(3);
  ASSERT_TRUE(runUntil([&] { return net::netOf(b).inRoom() && a.log().countContaining("setonclients") == 2; }));
  ASSERT_TRUE(runUntil([&] { return skyB.day == 12; }));
  EXPECT_EQ(lobbyLines(b), (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby", "Joined Room"}));
  EXPECT_EQ(a.log().countContaining("callmasterclient"), 2u);
  EXPECT_FLOAT_EQ(skyB.timeOfDay, 21.5f);
  EXPECT_EQ(skyB.month, 6);  // its own month stays
  EXPECT_EQ(clock(b).dayText->text, "12 /");
  EXPECT_EQ(clock(b).monthText->text, "5");
  EXPECT_TRUE(clock(b).addLight->activeSelf());  // 21.5 h is night
  EXPECT_FLOAT_EQ(skyA.timeOfDay, 21.5f);        // the master's own clock is unchanged
}

TEST_F(LobbyRoom, NamePrefillAtThreeSecondsAndBothNamingPaths) {
  Engine& a = addPeer("a");
  auto* m = a.findObjectOfType<DVM_VantroManager>();
  const std::string first = nameFromAPI::mefirstname(a);
  EXPECT_EQ(first.rfind("Player ", 0), 0u) << first;
  while (a.timeSinceSceneLoad() < 2.9) round();
  EXPECT_EQ(m->playerName->text, "");
  while (a.timeSinceSceneLoad() < 3.1) round();
  EXPECT_EQ(m->playerName->text, first);
  ASSERT_TRUE(runUntil([&] { return net::netOf(a).inRoom(); }));
  EXPECT_TRUE(m->playerName->object().activeSelf());

  // As typed: the field stays.
  m->SetPlayerName("Some Name");
  EXPECT_EQ(net::netOf(a).playerName(), "Some Name");
  EXPECT_FALSE(m->startButton->activeSelf());
  const double t0 = a.time();
  while (a.time() < t0 + 1.05) round();
  EXPECT_TRUE(m->startButton->activeSelf());
  EXPECT_TRUE(m->playerName->object().activeSelf());
  EXPECT_FALSE(m->chat->activeSelf());

  // Filtered: the field goes.
  m->mename->text = "My Bad Name";
  m->SetPlayerName2();
  EXPECT_FALSE(m->playerName->object().activeSelf());
  EXPECT_EQ(net::netOf(a).playerName(), m->profanFilter->result);
}

}  // namespace
}  // namespace quelmo
