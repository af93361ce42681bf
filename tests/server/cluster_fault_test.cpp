// Faults of a cluster in play: a node killed with SIGKILL while its rooms and another node's rooms
// are in play, and a Redis that restarts under two nodes.
#include "tests/server/cluster_fixture.h"

namespace quelmo::testing::cluster_fault_test {

using net::CallReceived;
using net::ConnectionState;
using protocol::CallTarget;

class ClusterFaultTest : public ClusterFixture {
 protected:
  // Two players in `room` on `node`; the first made it and owns an object calls go through.
  struct Game {
    Client* host = nullptr;
    Client* guest = nullptr;
    uint32_t view = 0;
    int sent = 0;
  };
  Game play(const std::string& room, const server::NodeProcess& node) {
    Game g;
    g.host = &connect(room + "-host", node);
    g.guest = &connect(room + "-guest", node);
    EXPECT_TRUE((*g.host)->createRoom(room, 8).ok());
    EXPECT_TRUE(runUntil([&] { return (*g.host)->inRoom(); }));
    EXPECT_TRUE((*g.guest)->joinRoom(room).ok());
    EXPECT_TRUE(runUntil([&] { return (*g.guest)->inRoom() && (*g.host)->players().size() == 2; }));
    auto views = (*g.host)->instantiate("Crate", {}, {0, 0, 0, 1});
    EXPECT_TRUE(views.ok());
    if (views.ok()) g.view = views.value()[0];
    return g;
  }
  // A call from the host, numbered, to the guest.
  void call(Game& g) {
    if ((*g.host)->inRoom()) (void)(*g.host)->call(g.view, "beginRace", CallTarget::Others, {int32_t{g.sent++}});
  }
  // Every call numbered below `upTo` reached the guest once, in order.
  static bool receivedInOrder(const Game& g, int upTo) {
    auto calls = g.guest->eventsOf<CallReceived>();
    if (calls.size() != static_cast<size_t>(upTo)) return false;
    for (int i = 0; i < upTo; ++i) {
      if (std::get<int32_t>(calls[i].args[0]) != i) return false;
    }
    return true;
  }
  // Plays both games for `seconds`: a call each every 50 ms.
  void playFor(std::vector<Game*> games, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto next = std::chrono::steady_clock::now();
    runUntil(
        [&] {
          if (std::chrono::steady_clock::now() >= next) {
            for (Game* g : games) call(*g);
            next += std::chrono::milliseconds(50);
          }
          return std::chrono::steady_clock::now() >= until;
        },
        seconds + 1);
  }
};

TEST_F(ClusterFaultTest, ANodeKilledMidGameLosesOnlyItsOwnRoomsAndTheOthersPlayOn) {
  auto& a = startNode();
  auto& b = startNode();
  Game alpha = play("alpha", a);
  Game beta = play("beta", b);
  Client& lobby = connect("watcher", b);
  ASSERT_TRUE(runUntil([&] { return lists(*lobby.connection, "alpha") && lists(*lobby.connection, "beta"); }));
  playFor({&alpha, &beta}, 0.5);

  a.process().signal(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  playFor({&beta}, 2.0);
  // The killed node's players lose their connection; the other node's game went on throughout.
  EXPECT_EQ((*alpha.host)->state(), ConnectionState::Disconnected);
  EXPECT_EQ((*alpha.guest)->state(), ConnectionState::Disconnected);
  EXPECT_NE((*alpha.guest)->lastProblem().reason.find("connection lost"), std::string::npos)
      << (*alpha.guest)->lastProblem().reason;
  EXPECT_TRUE((*beta.host)->inRoom() && (*beta.guest)->inRoom());
  ASSERT_TRUE(runUntil([&] { return receivedInOrder(beta, beta.sent); }))
      << beta.guest->eventsOf<CallReceived>().size() << " of " << beta.sent << " calls";
  EXPECT_GT(beta.sent, 40);
  // The directory forgets the dead node's room within its time to live (700 ms, renewed every
  // 200 ms), and keeps the living one's.
  ASSERT_TRUE(runUntil([&] { return !lists(*lobby.connection, "alpha"); }, 5));
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::milliseconds(3500));
  EXPECT_TRUE(lists(*lobby.connection, "beta", 2));
}

TEST_F(ClusterFaultTest, ARedisRestartIsSurvivedAndTheNodesRegisterAgain) {
  auto& a = startNode();
  auto& b = startNode();
  Game alpha = play("alpha", a);
  Game beta = play("beta", b);
  Client& lobby = connect("watcher", b);
  ASSERT_TRUE(runUntil([&] { return lists(*lobby.connection, "alpha") && lists(*lobby.connection, "beta"); }));

  // Redis goes, with everything it held, and comes back empty on the same port a second later.
  const uint16_t port = redis_.port();
  redis_.process().signal(SIGKILL);
  playFor({&alpha, &beta}, 1.0);
  EXPECT_TRUE((*alpha.guest)->inRoom() && (*beta.guest)->inRoom()) << "rooms in play do not need the directory";
  server::RedisProcess again;
  auto started = again.start(port);
  ASSERT_TRUE(started.ok()) << started.error();
  playFor({&alpha, &beta}, 0.5);

  // The nodes register again and list their rooms once more; the games never stopped.
  ASSERT_TRUE(runUntil([&] { return lists(*lobby.connection, "alpha", 2) && lists(*lobby.connection, "beta", 2); }, 8))
      << logText(0) << logText(1);
  ASSERT_TRUE(runUntil([&] { return receivedInOrder(alpha, alpha.sent) && receivedInOrder(beta, beta.sent); }));
  // And the directory works across the nodes again: a player on B joins the room on A.
  Client& late = connect("late", b);
  ASSERT_TRUE(late->joinRoom("alpha").ok());
  ASSERT_TRUE(runUntil([&] { return late->inRoom(); })) << late->lastProblem().reason;
  EXPECT_EQ(late->address(), "127.0.0.1:" + std::to_string(a.port()));
}

}  // namespace quelmo::testing::cluster_fault_test
