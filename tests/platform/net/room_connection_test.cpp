#include "platform/net/room_connection.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/net/room_harness.h"

namespace quelmo::net {
namespace {

using testing::RoomHarness;

TEST(ConnectionStateNames, AreOurOwnAndDistinct) {
  EXPECT_EQ(connectionStateName(ConnectionState::Disconnected), "Disconnected");
  EXPECT_EQ(connectionStateName(ConnectionState::ConnectedToMaster), "ConnectedToMaster");
  EXPECT_EQ(connectionStateName(ConnectionState::JoinedLobby), "JoinedLobby");
  EXPECT_EQ(connectionStateName(ConnectionState::Joined), "Joined");
}

class RoomConnectionTest : public ::testing::Test {
 protected:
  RoomHarness harness;
};

TEST_F(RoomConnectionTest, ConnectsThroughTheStatesIntoTheLobbyAndCounts) {
  RoomConnection& a = harness.startClient("a");
  EXPECT_EQ(a.state(), ConnectionState::Connecting);
  EXPECT_FALSE(a.isConnected());
  ASSERT_TRUE(harness.runUntil([&] { return a.state() == ConnectionState::JoinedLobby; })) << a.stateName();
  EXPECT_EQ(testing::describeAll(harness.events(a)), (std::vector<std::string>{"connected", "lobby"}));
  RoomConnection& b = harness.addClient("b");
  ASSERT_TRUE(harness.runUntil([&] { return a.playersOnService() == 2 && b.playersOnService() == 2; }));
  EXPECT_EQ(a.playersInRooms(), 0);
}

TEST_F(RoomConnectionTest, DisconnectReportsAndConnectAgainWorks) {
  RoomConnection& a = harness.addClient("a");
  a.disconnect();
  EXPECT_EQ(a.state(), ConnectionState::Disconnecting);
  ASSERT_TRUE(harness.runUntil([&] { return a.state() == ConnectionState::Disconnected; }));
  auto gone = harness.eventsOf<Disconnected>(a);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].reason, DisconnectReason::None);
  ConnectSettings settings{"127.0.0.1", harness.server().port(), RoomHarness::kAppId,
                           RoomHarness::kGameVersion};
  ASSERT_TRUE(a.connect(settings).ok());
  ASSERT_TRUE(harness.runUntil([&] { return a.state() == ConnectionState::JoinedLobby; }));
}

TEST_F(RoomConnectionTest, ConnectRefusesAnEmptyApplicationId) {
  RoomConnection c;
  auto result = c.connect(ConnectSettings{"127.0.0.1", 5055, "", "1.0"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "connect: the application id is empty");
}

TEST_F(RoomConnectionTest, NothingIsSentOrRunWhileNotInARoom) {
  RoomConnection& a = harness.addClient("a");
  ASSERT_TRUE(a.registerSceneView(5).ok());
  auto call = a.call(5, "KickFromCarRPC", CallTarget::All, {});
  ASSERT_FALSE(call.ok());
  EXPECT_NE(call.error().find("not in a room (JoinedLobby), so it reaches no peer"), std::string::npos)
      << call.error();
  EXPECT_FALSE(a.instantiate("VantroVehicles/Car", {}, {}).ok());
  EXPECT_FALSE(a.writeState(5, {1.0f}).ok());
}

TEST_F(RoomConnectionTest, ClockAgreesWithTheServerWithinTwoMilliseconds) {
  RoomConnection& a = harness.addClient("a");
  RoomConnection& b = harness.addClient("b");
  ASSERT_TRUE(harness.runUntil([&] { return a.clockSynchronised() && b.clockSynchronised(); }));
  // Each round waits up to 1 ms for traffic: this covers the quick start of the clock (8 pings, 50 ms
  // apart), so the offset comes from the best of several samples.
  harness.settle(600);
  for (RoomConnection* c : {&a, &b}) {
    const int64_t client = c->roomTimeMicros();
    const int64_t server = harness.server().nowMicros();
    EXPECT_LE(std::llabs(client - server), 2000) << "client " << client << " server " << server;
  }
}

class InRoomTest : public RoomConnectionTest {
 protected:
  void SetUp() override {
    a = &harness.addClient("a");
    b = &harness.addClient("b");
    harness.fillRoom("room", {a, b});
    harness.clearEvents();
  }
  RoomConnection* a = nullptr;
  RoomConnection* b = nullptr;
};

TEST_F(InRoomTest, StreamsCarrySendTimesOnTheRoomClock) {
  a->setStreamRate(20);
  auto ids = a->instantiate("VantroVehicles/Heli", {}, {});
  ASSERT_TRUE(ids.ok()) << ids.error();
  const uint32_t view = ids.value()[0];
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*b); }));
  ASSERT_TRUE(harness.runUntil([&] { return a->clockSynchronised() && b->clockSynchronised(); }));
  std::vector<int64_t> writtenAt;
  ASSERT_TRUE(harness.runUntil([&] {
    if (a->streamTickDue()) {
      writtenAt.push_back(a->roomTimeMicros());
      EXPECT_TRUE(a->writeState(view, {Vec3{static_cast<float>(writtenAt.size()), 0, 0}}).ok());
    }
    return harness.eventsOf<StateReceived>(*b).size() >= 5;
  }));
  auto states = harness.eventsOf<StateReceived>(*b);
  for (size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(states[i].viewId, view);
    EXPECT_EQ(states[i].sender, a->localActor());
    // Sent after it was written and no later than now.
    EXPECT_GE(states[i].sendTimeMicros, writtenAt[i]);
    EXPECT_LE(states[i].sendTimeMicros, b->roomTimeMicros());
    if (i > 0) {
      EXPECT_GT(states[i].sendTimeMicros, states[i - 1].sendTimeMicros);
    }
    EXPECT_EQ(std::get<Vec3>(states[i].values[0]).x, static_cast<float>(i + 1));
  }
}

TEST_F(InRoomTest, ReliableChangedModeSendsOnlyTheChangedSlots) {
  auto ids = a->instantiate("VantroVehicles/Heli", {}, {});
  ASSERT_TRUE(ids.ok());
  const uint32_t view = ids.value()[0];
  auto write = [&](std::vector<WireValue> values) {
    ASSERT_TRUE(a->writeState(view, std::move(values), StreamMode::ReliableChanged).ok());
    a->flush();
  };
  write({1.0f, int32_t{2}, std::string("x")});
  write({1.0f, int32_t{3}, std::string("x")});
  write({1.0f, int32_t{3}, std::string("x")});  // nothing changed: nothing sent
  write({4.0f, int32_t{3}, std::string("y")});
  ASSERT_TRUE(harness.runUntil([&] { return harness.eventsOf<StateReceived>(*b).size() >= 3; }));
  harness.settle();
  auto states = harness.eventsOf<StateReceived>(*b);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0].changedMask, 0b111u);
  EXPECT_EQ(states[1].changedMask, 0b010u);
  EXPECT_EQ(states[2].changedMask, 0b101u);
  EXPECT_EQ(states[2].values, (std::vector<WireValue>{4.0f, int32_t{3}, std::string("y")}));
}

TEST_F(InRoomTest, PausedDispatchHoldsTrafficInOrderUntilResumed) {
  auto ids = a->instantiate("VantroVehicles/Car", {}, {});
  ASSERT_TRUE(ids.ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*b); }));
  b->setDispatchPaused(true);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(a->call(ids.value()[0], "beginRace", CallTarget::Others, {int32_t{i}}).ok());
  harness.settle(50);
  EXPECT_TRUE(harness.eventsOf<CallReceived>(*b).empty());
  b->setDispatchPaused(false);
  harness.settle();
  auto calls = harness.eventsOf<CallReceived>(*b);
  ASSERT_EQ(calls.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].args, (std::vector<WireValue>{int32_t{i}}));
}

TEST_F(InRoomTest, LocallyDestroyedObjectsIgnoreLaterTraffic) {
  auto ids = a->instantiate("VantroVehicles/Heli", {}, {}, 2);
  ASSERT_TRUE(ids.ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*b); }));
  b->destroyLocally(ids.value()[1]);  // any view of the object takes all of it
  EXPECT_EQ(b->ownerOf(ids.value()[0]), 0u);
  const uint64_t droppedBefore = b->droppedIncoming();
  ASSERT_TRUE(a->call(ids.value()[0], "ragdoll", CallTarget::All, {}).ok());
  ASSERT_TRUE(a->writeState(ids.value()[0], {1.0f}).ok());
  ASSERT_TRUE(a->destroy(ids.value()[0]).ok());
  ASSERT_TRUE(harness.runUntil([&] { return b->droppedIncoming() >= droppedBefore + 2; }));
  harness.settle();
  EXPECT_TRUE(harness.eventsOf<CallReceived>(*b).empty());
  EXPECT_TRUE(harness.eventsOf<StateReceived>(*b).empty());
  EXPECT_TRUE(harness.eventsOf<ObjectDestroyed>(*b).empty());
}

TEST_F(InRoomTest, CallOutcomeSaysWhereTheCallRuns) {
  ASSERT_TRUE(a->isMasterClient());
  ASSERT_TRUE(a->registerSceneView(7).ok());
  ASSERT_TRUE(b->registerSceneView(7).ok());
  EXPECT_TRUE(a->call(7, "setTime", CallTarget::All, {}).value().runLocally);
  EXPECT_FALSE(a->call(7, "setTime", CallTarget::Others, {}).value().runLocally);
  EXPECT_TRUE(a->call(7, "callMasterclient", CallTarget::MasterClient, {}).value().runLocally);
  EXPECT_FALSE(b->call(7, "callMasterclient", CallTarget::MasterClient, {}).value().runLocally);
  auto refused = b->call(7, "callMasterclient", CallTarget::MasterClient, {}, CallOptions{.buffered = true});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("cannot be buffered"), std::string::npos);
}

TEST_F(InRoomTest, LeavingReturnsToTheLobby) {
  ASSERT_TRUE(b->leaveRoom().ok());
  EXPECT_EQ(b->state(), ConnectionState::Leaving);
  ASSERT_TRUE(harness.runUntil([&] { return b->state() == ConnectionState::JoinedLobby; }));
  EXPECT_TRUE(harness.received<RoomLeft>(*b));
  EXPECT_TRUE(b->players().empty());
  ASSERT_TRUE(harness.runUntil([&] { return a->players().size() == 1; }));
}

}  // namespace
}  // namespace quelmo::net
