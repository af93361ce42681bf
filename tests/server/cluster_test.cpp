// Two nodes sharing one Redis: the room directory across nodes, redirected joins, races for the last
// seat and the heartbeats that keep a node's rooms listed.
#include "tests/server/cluster_fixture.h"

namespace quelmo::testing {
namespace {

using net::ConnectionState;
using protocol::RefusalCode;

class ClusterTest : public ClusterFixture {};

TEST_F(ClusterTest, RoomsAreListedAcrossNodesAndAJoinFollowsTheRoomToItsNode) {
  auto& a = startNode();
  auto& b = startNode();
  Client& ann = connect("Ann", a);
  ASSERT_TRUE(ann->createRoom("harbour", 8).ok());
  ASSERT_TRUE(runUntil([&] { return ann->inRoom(); }));

  Client& bob = connect("Bob", b);
  ASSERT_TRUE(runUntil([&] { return lists(*bob.connection, "harbour", 1); }))
      << "node B does not list node A's room";
  EXPECT_EQ(bob->roomsInLobby(), 1);

  bob.events.clear();
  ASSERT_TRUE(bob->joinRoom("harbour").ok());
  ASSERT_TRUE(runUntil([&] { return bob->inRoom(); })) << "the join on B did not end in A's room";
  // The game saw one join and nothing of the second connection it took.
  ASSERT_EQ(bob.events.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<net::RoomJoined>(bob.events[0]));
  EXPECT_EQ(std::get<net::RoomJoined>(bob.events[0]).roomName, "harbour");
  EXPECT_EQ(bob->address(), "127.0.0.1:" + std::to_string(a.port()));
  EXPECT_EQ(bob->playerName(), "Bob");
  ASSERT_EQ(bob->players().size(), 2u);
  EXPECT_EQ(bob->player(ann->localActor())->name, "Ann");
  ASSERT_TRUE(runUntil([&] { return !ann.eventsOf<net::PlayerEntered>().empty(); }));
  EXPECT_EQ(ann.eventsOf<net::PlayerEntered>()[0].name, "Bob");

  // Room traffic flows as in any room: an object of Bob's reaches Ann.
  auto views = bob->instantiate("Crate", {1, 2, 3}, {0, 0, 0, 1});
  ASSERT_TRUE(views.ok()) << views.error();
  ASSERT_TRUE(runUntil([&] { return !ann.eventsOf<net::ObjectInstantiated>().empty(); }));
  EXPECT_EQ(ann.eventsOf<net::ObjectInstantiated>()[0].owner, bob->localActor());

  // A random join on B finds the room on A too, and leaving puts the player back in a lobby.
  Client& cy = connect("Cy", b);
  cy.events.clear();
  ASSERT_TRUE(cy->joinRandomRoom().ok());
  ASSERT_TRUE(runUntil([&] { return cy->inRoom(); }));
  EXPECT_EQ(cy->roomName(), "harbour");
  EXPECT_TRUE(cy.eventsOf<net::RandomJoinFailed>().empty());
  ASSERT_TRUE(cy->leaveRoom().ok());
  ASSERT_TRUE(runUntil([&] { return cy->state() == ConnectionState::JoinedLobby; }));
  EXPECT_EQ(cy.eventsOf<net::LobbyJoined>().size(), 0u);
}

TEST_F(ClusterTest, PlayersRacingForARoomAcrossTwoNodesNeverOverfillIt) {
  auto& a = startNode();
  auto& b = startNode();
  Client& host = connect("host", a);
  ASSERT_TRUE(host->createRoom("race", 8).ok());
  ASSERT_TRUE(runUntil([&] { return host->inRoom(); }));
  std::vector<Client*> racers;
  for (int i = 0; i < 8; ++i) racers.push_back(&connect("racer" + std::to_string(i), i % 2 == 0 ? a : b));
  ASSERT_TRUE(runUntil([&] {
    for (Client* r : racers) {
      if (!lists(*r->connection, "race")) return false;
    }
    return true;
  }));
  // Eight more players for the seven seats left, half of them through the other node, all at once.
  for (Client* r : racers) ASSERT_TRUE((*r)->joinRoom("race").ok());
  auto settled = [&] {
    int answered = 0;
    for (Client* r : racers) answered += (*r)->inRoom() || !r->eventsOf<net::JoinFailed>().empty();
    return answered == static_cast<int>(racers.size());
  };
  ASSERT_TRUE(runUntil(settled));
  int in = 0;
  int full = 0;
  for (Client* r : racers) {
    in += (*r)->inRoom();
    for (const auto& f : r->eventsOf<net::JoinFailed>()) full += f.code == RefusalCode::RoomFull;
  }
  EXPECT_EQ(in, 7);
  EXPECT_EQ(full, 1);
  ASSERT_TRUE(runUntil([&] { return host->players().size() == 8; }));
  runUntil([] { return false; }, 0.3);
  EXPECT_EQ(host->players().size(), 8u);
}

TEST_F(ClusterTest, ADeadNodesRoomsGoWhenItsHeartbeatExpiresButNotAtOneMissedBeat) {
  auto& a = startNode();
  auto& b = startNode();
  Client& ann = connect("Ann", a);
  ASSERT_TRUE(ann->createRoom("lighthouse", 4).ok());
  ASSERT_TRUE(runUntil([&] { return ann->inRoom(); }));
  Client& watcher = connect("watcher", b);
  ASSERT_TRUE(runUntil([&] { return lists(*watcher.connection, "lighthouse"); }));

  // Node A misses a heartbeat (200 ms apart, 700 ms to live): its room stays listed throughout.
  a.process().signal(SIGSTOP);
  EXPECT_FALSE(runUntil([&] { return !lists(*watcher.connection, "lighthouse"); }, 0.35));
  a.process().signal(SIGCONT);
  EXPECT_FALSE(runUntil([&] { return !lists(*watcher.connection, "lighthouse"); }, 0.5));
  EXPECT_TRUE(ann->inRoom());

  // Killed, it renews nothing: B's heartbeat removes its rooms once its entry has expired.
  a.process().signal(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(runUntil([&] { return !lists(*watcher.connection, "lighthouse"); }, 5));
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::milliseconds(2500));
  EXPECT_EQ(watcher->roomsInLobby(), 0);
  EXPECT_NE(logText(1).find("stopped renewing its heartbeat"), std::string::npos) << logText(1);
}

}  // namespace
}  // namespace quelmo::testing
