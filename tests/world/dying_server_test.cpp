// The room service dies under two players of "demo scene2", one driving a car and one walking: the
// quelmo-server process is killed (SIGKILL) or hangs (SIGSTOP), so no goodbye reaches the games. Each
// game notices the loss by itself, logs "Disconnected from Vantro", holds the room's incoming traffic,
// and after the 2 s wait loads "Menu" in the background at high priority, logging "Loading complete";
// neither logs an error on the way.

#include <signal.h>

#include <map>

#include "platform/input/input.h"
#include "tests/support/child_process.h"
#include "tests/world/world_room.h"

namespace quelmo::testing {
namespace {

using net::netOf;

constexpr const char* kLostLine = "Disconnected from Vantro";

// A quelmo-server process on a free loopback port (port 0 when it did not start).
class ServerProcess {
 protected:
  ServerProcess() : server_({QUELMO_SERVER_BINARY, "--port", "0"}, {}) {
    if (const auto listening = server_.awaitLine("listening on 127.0.0.1:", 20))
      serverPort_ = static_cast<uint16_t>(std::stoi(listening->substr(listening->rfind(':') + 1)));
  }
  ~ServerProcess() {
    // A stopped process takes no SIGTERM until it runs again.
    if (frozen_) server_.kill(SIGKILL);
  }
  void freezeServer() {
    ::kill(server_.pid(), SIGSTOP);
    frozen_ = true;
  }

  ChildProcess server_;
  uint16_t serverPort_ = 0;
  bool frozen_ = false;
};

// What one game went through between the loss and the menu.
struct WayOut {
  double lostAt = -1;      // game time when it logged the loss
  double menuAt = -1;      // game time of its first frame in "Menu"
  bool heldTraffic = true;  // incoming dispatch paused from the loss until the scene changed
  int loadPriority = -1;   // the priority of its background load of "Menu"
};

class DyingServerTest : protected ServerProcess, public WorldRoom {
 protected:
  DyingServerTest() : WorldRoom("127.0.0.1", serverPort_) { frameStep_ = 1.0 / 30.0; }

  void playUntilTheServerGoes(const std::function<void()>& serverGoes) {
    ASSERT_NE(serverPort_, 0) << "the server did not start:\n" << server_.output();
    Engine& driver = player("Driver", "man");
    Engine& walker = player("Walker", "woman");
    manager(driver).Spawn1();
    manager(walker).SpawnThirdPerson();
    ASSERT_TRUE(runUntil([&] {
      DVM_VantroDemo& d = manager(driver);
      DVM_VantroDemo& w = manager(walker);
      return d.newVehicle && w.chars && copyOf(walker, d.newVehicle->getComponent<net::NetworkView>()->id()) &&
             copyOf(driver, w.chars->getComponent<net::NetworkView>()->id());
    })) << "each sees the other's avatar";
    SceneObject& car = *manager(driver).newVehicle;
    SceneObject& figure = *manager(walker).chars;
    const Vec3 carFrom = car.transform().position();
    const Vec3 figureFrom = figure.transform().position();
    inputOf(driver).queueKey("W", true);
    inputOf(walker).queueKey("W", true);
    ASSERT_TRUE(runUntil([&] {
      return distance(car.transform().position(), carFrom) > 2 && distance(figure.transform().position(), figureFrom) > 1;
    })) << "the car drives and the character walks";

    serverGoes();

    std::map<Engine*, WayOut> ways;
    const bool home = peers_.runUntil(
        [&] {
          bool all = true;
          for (Engine* e : {&driver, &walker}) {
            WayOut& w = ways[e];
            if (w.menuAt >= 0) continue;
            if (e->sceneName() != "demo scene2") {
              w.menuAt = e->time();
              continue;
            }
            all = false;
            if (w.lostAt < 0 && e->log().contains(kLostLine)) w.lostAt = e->time();
            if (w.lostAt >= 0 && !netOf(*e).dispatchPaused()) w.heldTraffic = false;
            if (e->backgroundLoadPriority() >= 0) w.loadPriority = e->backgroundLoadPriority();
          }
          return all;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(home) << "both games went back to the menu";
    runFor(1);  // the menu runs

    for (Engine* e : {&driver, &walker}) {
      SCOPED_TRACE(e->config().name);
      const WayOut& w = ways[e];
      EXPECT_EQ(e->sceneName(), "Menu");
      EXPECT_GE(w.lostAt, 0) << kLostLine;
      EXPECT_EQ(e->log().countContaining(kLostLine), 1u);
      EXPECT_TRUE(w.heldTraffic) << "the room's traffic stays held until the world is gone";
      EXPECT_EQ(e->log().countContaining("Connecting To Vantro Server"), 1u) << "no new attempt on the way out";
      EXPECT_GE(w.menuAt - w.lostAt, DVM_VantroDemo::kLeaveWait) << "the wait before the menu";
      EXPECT_LT(w.menuAt - w.lostAt, DVM_VantroDemo::kLeaveWait + 0.5);
      EXPECT_EQ(w.loadPriority, DVM_VantroDemo::kHighLoadingPriority);
      EXPECT_EQ(e->log().countContaining("Loading complete"), 1u);
      for (const LogEntry& entry : e->log().entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
    }
  }
};

TEST_F(DyingServerTest, AKilledServerSendsEveryPlayerBackToTheMenu) {
  playUntilTheServerGoes([&] { server_.kill(SIGKILL); });
}

TEST_F(DyingServerTest, AServerThatHangsSendsEveryPlayerBackToTheMenu) {
  playUntilTheServerGoes([&] { freezeServer(); });
}

}  // namespace
}  // namespace quelmo::testing
