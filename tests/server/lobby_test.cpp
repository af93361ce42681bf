// Lobby and membership: joining, refusals, the master client.
#include <gtest/gtest.h>

#include "tests/platform/net/room_harness.h"

namespace quelmo::server {
namespace {

using namespace net;
using testing::RoomHarness;

class LobbyTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so rooms, clients and events do not carry over
  // from one case to the next.
  RoomHarness harness;
};

TEST_F(LobbyTest, RandomJoinFailsOnAnEmptyServiceThenFindsTheCreatedRoom) {
  RoomConnection& a = harness.addClient("a");
  ASSERT_TRUE(a.joinRandomRoom().ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<RandomJoinFailed>(a); }));
  EXPECT_EQ(harness.eventsOf<RandomJoinFailed>(a)[0].code, RefusalCode::NoOpenRoom);
  EXPECT_EQ(a.state(), ConnectionState::JoinedLobby);

  ASSERT_TRUE(a.createRoom("4821", 8).ok());
  ASSERT_TRUE(harness.runUntil([&] { return a.inRoom(); }));
  EXPECT_EQ(a.roomName(), "4821");
  // Actor numbers start at 1 for the creator, which is also the first master; b becomes 2 below
  // and the master stays 1.
  EXPECT_EQ(a.localActor(), 1u);
  EXPECT_TRUE(a.isMasterClient());

  RoomConnection& b = harness.addClient("b");
  ASSERT_TRUE(harness.runUntil([&] { return b.roomsInLobby() == 1; }));
  ASSERT_EQ(b.roomList().size(), 1u);
  EXPECT_EQ(b.roomList()[0].name, "4821");
  EXPECT_EQ(b.roomList()[0].players, 1);
  ASSERT_TRUE(b.joinRandomRoom().ok());
  ASSERT_TRUE(harness.runUntil([&] { return b.inRoom() && a.players().size() == 2; }));
  EXPECT_EQ(b.roomName(), "4821");
  EXPECT_EQ(b.localActor(), 2u);
  EXPECT_EQ(b.masterActor(), 1u);
  ASSERT_EQ(b.players().size(), 2u);
  EXPECT_EQ(b.players()[0].name, "a");
  EXPECT_EQ(b.players()[1].name, "b");
  auto entered = harness.eventsOf<PlayerEntered>(a);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].name, "b");

  RoomConnection& c = harness.addClient("c");
  ASSERT_TRUE(c.joinRoom("4821").ok());
  ASSERT_TRUE(harness.runUntil([&] { return c.inRoom(); }));
  ASSERT_TRUE(harness.runUntil([&] { return a.playersOnService() == 3 && a.playersInRooms() == 3; }));
}

TEST_F(LobbyTest, JoinRefusalsNameTheReason) {
  RoomConnection& a = harness.addClient("a");
  RoomConnection& b = harness.addClient("b");
  harness.fillRoom("taken", {&a});
  struct Case {
    std::function<Status()> request;
    RefusalCode code;
  };
  const Case cases[] = {
      {[&] { return b.joinRoom("nowhere"); }, RefusalCode::RoomNotFound},
      {[&] { return b.createRoom("taken", 4); }, RefusalCode::RoomExists},
      {[&] { return b.createRoom("huge", 40); }, RefusalCode::InvalidValue},  // over the server's 16
  };
  for (const Case& c : cases) {
    // Without this the previous case's JoinFailed would satisfy the wait at once, and index 0
    // below would still hold the old code.
    harness.clearEvents();
    // An ok status does not mean the join succeeded: even the request for 40 seats passes here,
    // and the refusal comes later as an event.
    ASSERT_TRUE(c.request().ok());
    ASSERT_TRUE(harness.runUntil([&] { return harness.received<JoinFailed>(b); }));
    EXPECT_EQ(harness.eventsOf<JoinFailed>(b)[0].code, c.code) << harness.eventsOf<JoinFailed>(b)[0].text;
    EXPECT_EQ(b.state(), ConnectionState::JoinedLobby);
  }
}

TEST_F(LobbyTest, ANinthPlayerIsRefused) {
  std::vector<RoomConnection*> eight;
  for (int i = 0; i < 8; ++i) eight.push_back(&harness.addClient("p" + std::to_string(i)));
  harness.fillRoom("full", eight);
  RoomConnection& ninth = harness.addClient("ninth");
  ASSERT_TRUE(ninth.joinRoom("full").ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<JoinFailed>(ninth); }));
  EXPECT_EQ(harness.eventsOf<JoinFailed>(ninth)[0].code, RefusalCode::RoomFull);
  // The one room is full, so a random join has nowhere to go and fails instead of overfilling it.
  ASSERT_TRUE(ninth.joinRandomRoom().ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<RandomJoinFailed>(ninth); }));
  EXPECT_EQ(eight[0]->players().size(), 8u);
}

// The host holds one of eight seats, leaving seven for eight requests. Even indices ask by name
// and odd ones at random, so both paths compete for the same seats.
TEST_F(LobbyTest, NineJoiningAtOnceLeaveOneOutside) {
  RoomConnection& host = harness.addClient("host");
  harness.fillRoom("race", {&host});
  std::vector<RoomConnection*> rest;
  for (int i = 0; i < 8; ++i) rest.push_back(&harness.addClient("j" + std::to_string(i)));
  // Every request leaves before the server reads any of them.
  for (size_t i = 0; i < rest.size(); ++i) {
    ASSERT_TRUE((i % 2 == 0 ? rest[i]->joinRoom("race") : rest[i]->joinRandomRoom()).ok());
    rest[i]->flush();
  }
  ASSERT_TRUE(harness.runUntil([&] {
    int settled = 0;
    // A client that got in and one that was refused have both left Joining, so this counts answers
    // of either kind.
    for (auto* c : rest) settled += c->state() != ConnectionState::Joining;
    return settled == 8;
  }));
  int joined = 0, refused = 0;
  for (auto* c : rest) {
    joined += c->inRoom();
    // The refusal's event type depends on which kind of request lost; the || counts a client once
    // either way.
    refused += harness.received<JoinFailed>(*c) || harness.received<RandomJoinFailed>(*c);
  }
  EXPECT_EQ(joined, 7);
  EXPECT_EQ(refused, 1);
  ASSERT_TRUE(harness.runUntil([&] { return host.players().size() == 8; }));
  // Gives a late ninth player the chance to appear before the count is checked again.
  harness.settle();
  EXPECT_EQ(host.players().size(), 8u);
}

// To b the other version's room does not exist: a random join finds nothing, a join by name gets
// RoomNotFound and the lobby count is 0, while the service-wide player count still includes a.
TEST_F(LobbyTest, GameVersionsNeverMeet) {
  RoomConnection& a = harness.addClient("a", "1.0");
  harness.fillRoom("versioned", {&a});
  RoomConnection& b = harness.addClient("b", "2.0");
  ASSERT_TRUE(b.joinRandomRoom().ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<RandomJoinFailed>(b); }));
  ASSERT_TRUE(b.joinRoom("versioned").ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<JoinFailed>(b); }));
  EXPECT_EQ(harness.eventsOf<JoinFailed>(b)[0].code, RefusalCode::RoomNotFound);
  EXPECT_EQ(b.roomsInLobby(), 0);
  EXPECT_EQ(b.playersOnService(), 2);  // the service counts everyone
}

TEST_F(LobbyTest, MasterPassesToTheLowestActorAtOnceWhenItLeaves) {
  RoomConnection& a = harness.addClient("a");
  RoomConnection& b = harness.addClient("b");
  RoomConnection& c = harness.addClient("c");
  harness.fillRoom("m", {&a, &b, &c});
  // Taken before a leaves, so that the check below can demand exactly one step and catch a skipped
  // or repeated switch.
  const uint32_t before = b.masterSwitch();
  harness.clearEvents();
  ASSERT_TRUE(a.leaveRoom().ok());
  ASSERT_TRUE(harness.runUntil(
      [&] { return harness.received<MasterSwitched>(b) && harness.received<MasterSwitched>(c); }));
  for (RoomConnection* peer : {&b, &c}) {
    auto switched = harness.eventsOf<MasterSwitched>(*peer);
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0].masterActor, b.localActor());
    EXPECT_EQ(switched[0].switchNumber, before + 1);
    // Compares the full event list, so order matters too: a's departure, as actor 1, comes before
    // the switch to actor 2. The clearEvents above removes what filling the room produced.
    EXPECT_EQ(testing::describeAll(harness.events(*peer)),
              (std::vector<std::string>{"player-left 1", "master 2"}));
  }
  EXPECT_TRUE(b.isMasterClient());
  EXPECT_FALSE(c.isMasterClient());
}

TEST_F(LobbyTest, RenamingReachesTheRoom) {
  RoomConnection& a = harness.addClient("a");
  RoomConnection& b = harness.addClient("b");
  harness.fillRoom("names", {&a, &b});
  ASSERT_TRUE(b.setPlayerName("Zed").ok());
  ASSERT_TRUE(harness.runUntil([&] { return a.player(b.localActor())->name == "Zed"; }));
  // Both names are turned down by the call's own status, with no reply from the server to wait
  // for: one for its 33 characters, the other for its line break.
  EXPECT_FALSE(b.setPlayerName(std::string(33, 'x')).ok());
  EXPECT_FALSE(b.setPlayerName("bad\nname").ok());
}

}  // namespace
}  // namespace quelmo::server
