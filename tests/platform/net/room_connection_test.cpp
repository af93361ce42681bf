/*
 * Drives RoomConnection clients against the server held by RoomHarness and checks what each side
 * sees: connection states, calls, object state, the room clock, and how departures and a silent
 * service are reported. A test acts on one client, lets the harness run rounds that poll the
 * server and the clients, and then reads the state and the events collected for the client or its
 * peer. Events pile up until clearEvents, so tests that count them start from a cleared list. The
 * tests of timeouts and deadlines step the clients' clock by a fixed amount per round, which turns
 * a time limit into a number of rounds.
 */
#include "platform/net/room_connection.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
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
  // GoogleTest builds a new fixture for each test, so no server, client or event carries over from
  // one to the next.
  RoomHarness harness;
};

TEST_F(RoomConnectionTest, ConnectsThroughTheStatesIntoTheLobbyAndCounts) {
  // startClient returns while the client is still connecting, which lets the test see the first
  // state; a client from addClient is already in the lobby.
  RoomConnection& a = harness.startClient("a");
  EXPECT_EQ(a.state(), ConnectionState::Connecting);
  EXPECT_FALSE(a.isConnected());
  ASSERT_TRUE(harness.runUntil([&] { return a.state() == ConnectionState::JoinedLobby; })) << a.stateName();
  // Comparing the whole list checks the order as well, and that no other event came in between.
  EXPECT_EQ(testing::describeAll(harness.events(a)), (std::vector<std::string>{"connected", "lobby"}));
  RoomConnection& b = harness.addClient("b");
  ASSERT_TRUE(harness.runUntil([&] { return a.playersOnService() == 2 && b.playersOnService() == 2; }));
  EXPECT_EQ(a.playersInRooms(), 0);
}

TEST_F(RoomConnectionTest, DisconnectReportsAndConnectAgainWorks) {
  RoomConnection& a = harness.addClient("a");
  a.disconnect();
  // disconnect only begins the goodbye; the client reaches Disconnected in later rounds, and
  // reports it with an event.
  EXPECT_EQ(a.state(), ConnectionState::Disconnecting);
  ASSERT_TRUE(harness.runUntil([&] { return a.state() == ConnectionState::Disconnected; }));
  auto gone = harness.eventsOf<Disconnected>(a);
  ASSERT_EQ(gone.size(), 1u);
  // A disconnect the caller asked for carries the reason None, which sets it apart from the
  // Timeout of a lost service.
  EXPECT_EQ(gone[0].reason, DisconnectReason::None);
  ConnectSettings settings{"127.0.0.1", harness.server().port(), RoomHarness::kAppId,
                           RoomHarness::kGameVersion};
  ASSERT_TRUE(a.connect(settings).ok());
  ASSERT_TRUE(harness.runUntil([&] { return a.state() == ConnectionState::JoinedLobby; }));
}

TEST_F(RoomConnectionTest, ConnectRefusesAnEmptyApplicationId) {
  RoomConnection c;
  // The refusal comes back from connect itself, so the test needs neither a server on that port
  // nor any polling.
  auto result = c.connect(ConnectSettings{"127.0.0.1", 5055, "", "1.0"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "connect: the application id is empty");
}

TEST_F(RoomConnectionTest, NothingIsSentOrRunWhileNotInARoom) {
  RoomConnection& a = harness.addClient("a");
  // The view is registered first, which works in the lobby too, so the call below is refused for
  // the missing room and not for an unknown view.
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
    // The two clocks are read one after the other, so the time between the reads also counts
    // towards the 2000 microseconds allowed.
    const int64_t client = c->roomTimeMicros();
    const int64_t server = harness.server().nowMicros();
    EXPECT_LE(std::llabs(client - server), 2000) << "client " << client << " server " << server;
  }
}

class InRoomTest : public RoomConnectionTest {
 protected:
  // Client a is listed first and becomes the master client, which CallOutcomeSaysWhereTheCallRuns
  // depends on. Clearing the events last keeps those of connecting and joining out of the tests'
  // counts.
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
  // Twenty ticks a second put the writes about 50 ms apart.
  a->setStreamRate(20);
  auto ids = a->instantiate("VantroVehicles/Heli", {}, {});
  ASSERT_TRUE(ids.ok()) << ids.error();
  const uint32_t view = ids.value()[0];
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*b); }));
  // Send times from a are compared with the clock of b below, which means something only once both
  // follow the server's clock.
  ASSERT_TRUE(harness.runUntil([&] { return a->clockSynchronised() && b->clockSynchronised(); }));
  std::vector<int64_t> writtenAt;
  ASSERT_TRUE(harness.runUntil([&] {
    if (a->streamTickDue()) {
      // The time is noted just before the write, and the count so far goes into x, so the first
      // state carries 1, the second 2 and so on.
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
    // A matching x shows that no state was lost or swapped, which is also what makes writtenAt[i]
    // the right time to compare with.
    EXPECT_EQ(std::get<Vec3>(states[i].values[0]).x, static_cast<float>(i + 1));
  }
}

// A caller that sleeps until the next tick (many connections on one thread) is never woken early and
// never finds the tick already gone by.
TEST_F(InRoomTest, TheNextStreamTickIsWhenTheTickFallsDue) {
  ASSERT_TRUE(harness.runUntil([&] { return a->clockSynchronised(); }));
  a->setStreamRate(10);
  int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  // From here the client reads its time from the local variable, so the test can stop one
  // microsecond before a tick and then exactly on it.
  a->setClock([&] { return now; });
  // Nothing is polled from here on, so no new clock samples: two seconds see any slew out.
  now += 2'000'000;
  (void)a->roomTimeMicros();
  (void)a->streamTickDue();
  for (int tick = 0; tick < 5; ++tick) {
    SCOPED_TRACE(tick);
    const int64_t next = a->nextStreamTickMicros();
    ASSERT_GT(next, now);
    // At ten ticks a second the next one is at most 100,000 microseconds away.
    ASSERT_LE(next - now, 100'000);
    now = next - 1;
    EXPECT_FALSE(a->streamTickDue());
    now = next;
    // A tick that is due but not yet taken is reported as the present moment. This is checked
    // before streamTickDue, because that call takes the tick and moves the next one into the
    // future, as the next turn of the loop asserts.
    EXPECT_EQ(a->nextStreamTickMicros(), now);
    EXPECT_TRUE(a->streamTickDue());
  }
  a->setStreamRate(0);
  // INT64_MAX stands for no tick at all, both at rate 0 and outside a room, so a caller taking the
  // earliest of several times needs no special case.
  EXPECT_EQ(a->nextStreamTickMicros(), INT64_MAX);
  RoomConnection outside;
  EXPECT_EQ(outside.nextStreamTickMicros(), INT64_MAX);
}

TEST_F(InRoomTest, TheSocketTurnsReadableWhenTrafficArrives) {
  RoomConnection unconnected;
  EXPECT_EQ(unconnected.socketHandle(), -1);
  auto ids = b->instantiate("VantroVehicles/Car", {}, {});
  ASSERT_TRUE(ids.ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*a); }));
  harness.clearEvents();
  // A frozen client does not read its socket in the harness rounds, so the arriving call stays
  // there for ::poll to find. The object's own event was awaited first, so that the call is not
  // overtaken by it.
  harness.setFrozen(*a, true);
  ASSERT_TRUE(b->call(ids.value()[0], "beginRace", CallTarget::Others, {int32_t{1}}).ok());
  pollfd socket{a->socketHandle(), POLLIN, 0};
  ASSERT_GE(socket.fd, 0);
  // The zero timeout makes ::poll return at once, which lets the harness rounds go on carrying the
  // call from b through the server.
  ASSERT_TRUE(harness.runUntil([&] { return ::poll(&socket, 1, 0) == 1; }));
  harness.setFrozen(*a, false);
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<CallReceived>(*a); }));
  a->disconnect();
  ASSERT_TRUE(harness.runUntil([&] { return a->state() == ConnectionState::Disconnected; }));
  // Without a connection the handle is -1, a descriptor that ::poll skips.
  EXPECT_EQ(a->socketHandle(), -1);
}

TEST_F(InRoomTest, ReliableChangedModeSendsOnlyTheChangedSlots) {
  auto ids = a->instantiate("VantroVehicles/Heli", {}, {});
  ASSERT_TRUE(ids.ok());
  const uint32_t view = ids.value()[0];
  // An ASSERT inside the lambda leaves only the lambda, not the test. Each write is flushed before
  // the next one is made.
  auto write = [&](std::vector<WireValue> values) {
    ASSERT_TRUE(a->writeState(view, std::move(values), StreamMode::ReliableChanged).ok());
    a->flush();
  };
  write({1.0f, int32_t{2}, std::string("x")});
  write({1.0f, int32_t{3}, std::string("x")});
  write({1.0f, int32_t{3}, std::string("x")});  // nothing changed: nothing sent
  write({4.0f, int32_t{3}, std::string("y")});
  ASSERT_TRUE(harness.runUntil([&] { return harness.eventsOf<StateReceived>(*b).size() >= 3; }));
  // The extra rounds give a wrongly sent fourth state time to arrive, so the exact count below
  // means something.
  harness.settle();
  auto states = harness.eventsOf<StateReceived>(*b);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0].changedMask, 0b111u);
  // Bit i of the mask stands for slot i: going from 2 to 3 in slot 1 gives 0b010, and the last
  // write changes slots 0 and 2, which gives 0b101.
  EXPECT_EQ(states[1].changedMask, 0b010u);
  EXPECT_EQ(states[2].changedMask, 0b101u);
  // The event carries all three values, including slot 1, whose mask bit is clear.
  EXPECT_EQ(states[2].values, (std::vector<WireValue>{4.0f, int32_t{3}, std::string("y")}));
}

TEST_F(InRoomTest, PausedDispatchHoldsTrafficInOrderUntilResumed) {
  auto ids = a->instantiate("VantroVehicles/Car", {}, {});
  ASSERT_TRUE(ids.ok());
  // The object has to reach b before the pause, which would otherwise hold back its event too.
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*b); }));
  b->setDispatchPaused(true);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(a->call(ids.value()[0], "beginRace", CallTarget::Others, {int32_t{i}}).ok());
  // Fifty rounds give the calls time to reach b, so an empty list points to the pause and not to
  // traffic still on its way.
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
  // Only the increase counts, since the counter may already be above zero. The later wait asks for
  // two more drops, and settle then gives the remaining traffic time to arrive before the events
  // are checked.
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
  // A scene view is not announced by an instantiate, so each client registers the same id for
  // itself.
  ASSERT_TRUE(a->registerSceneView(7).ok());
  ASSERT_TRUE(b->registerSceneView(7).ok());
  // runLocally tells the caller whether to run the call itself. For the master a that is true with
  // All and MasterClient and false with Others; for b it is false with MasterClient.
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
  // The news of the departure reaches a separately, so it is awaited on its own even though b is
  // already back in the lobby.
  ASSERT_TRUE(harness.runUntil([&] { return a->players().size() == 1; }));
}

namespace reconnect {

// Every way a client can leave the service, each ending its old session on the server at once.
enum class Leaving {
  ConnectWhileConnected,
  ConnectWhileConnecting,
  ConnectWhileDisconnecting,
  DisconnectThenConnect,
  Destruction
};

struct LeaveCase {
  Leaving how;
  bool leaverIsMaster;
};

// The enum value is the index into kNames, so both lists must keep the same order. Destruction on
// the master has index 4 and becomes "DestructionMaster"; GoogleTest requires the names to be
// unique and made of letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<LeaveCase>& info) {
  static const char* kNames[] = {"ConnectWhileConnected", "ConnectWhileConnecting",
                                 "ConnectWhileDisconnecting", "DisconnectThenConnect", "Destruction"};
  return std::string(kNames[static_cast<int>(info.param.how)]) +
         (info.param.leaverIsMaster ? "Master" : "Member");
}

class ReconnectTest : public ::testing::TestWithParam<LeaveCase> {
 protected:
  RoomHarness harness;
};

// One round polls the server and every client once, as one frame of the game would: 12 rounds stand for
// 200 ms at 60 frames a second. Before, the old session stayed until the transport timed out (5-10 s).
constexpr int kRoundsIn200Ms = 12;

TEST_P(ReconnectTest, TheOtherPeerSeesThePlayerLeaveWithin200Ms) {
  const LeaveCase c = GetParam();
  RoomConnection* first = &harness.addClient("first");
  RoomConnection* second = &harness.addClient("second");
  harness.fillRoom("ghosts", {first, second});
  // The client listed first in fillRoom is the master, so this choice decides whether the master
  // or a plain member leaves.
  RoomConnection& leaver = c.leaverIsMaster ? *first : *second;
  RoomConnection& observer = c.leaverIsMaster ? *second : *first;
  // The actor number is saved now, because the leaver loses its place in the room and in the
  // Destruction case no longer exists when the number is compared.
  const uint32_t leaverActor = leaver.localActor();
  harness.clearEvents();

  const ConnectSettings settings = harness.connectSettings();
  switch (c.how) {
    case Leaving::ConnectWhileConnected:
      ASSERT_TRUE(leaver.connect(settings).ok());
      break;
    case Leaving::ConnectWhileConnecting:
      ASSERT_TRUE(leaver.connect(settings).ok());
      // A single poll leaves the attempt unfinished, so the second connect meets a connection
      // still being made.
      leaver.poll();
      ASSERT_EQ(leaver.state(), ConnectionState::Connecting);
      ASSERT_TRUE(leaver.connect(settings).ok());
      break;
    case Leaving::ConnectWhileDisconnecting:
      leaver.disconnect();
      leaver.poll();  // the server has not answered the goodbye yet
      ASSERT_EQ(leaver.state(), ConnectionState::Disconnecting);
      ASSERT_TRUE(leaver.connect(settings).ok());
      break;
    case Leaving::DisconnectThenConnect:
      leaver.disconnect();
      ASSERT_TRUE(leaver.connect(settings).ok());
      break;
    case Leaving::Destruction:
      // The leaver reference must not be used after this; the rejoin further down is skipped for
      // this case.
      harness.removeClient(leaver);
      break;
  }
  int rounds = 0;
  // The rounds are counted by hand because the limit is part of what is tested: the loop ends at
  // the first PlayerLeft or after 12 rounds.
  while (rounds < kRoundsIn200Ms && harness.eventsOf<PlayerLeft>(observer).empty()) {
    harness.settle(1);
    ++rounds;
  }
  auto left = harness.eventsOf<PlayerLeft>(observer);
  // Exactly one departure is expected, even where the leaver called connect twice.
  ASSERT_EQ(left.size(), 1u) << "after " << rounds << " rounds";
  EXPECT_EQ(left[0].actor, leaverActor);
  ASSERT_EQ(observer.players().size(), 1u);
  if (c.leaverIsMaster) {
    ASSERT_TRUE(harness.received<MasterSwitched>(observer));
    EXPECT_TRUE(observer.isMasterClient());
  }
  // The room is no longer taken by a ghost: the reconnected player can join it again as a newcomer.
  if (c.how != Leaving::Destruction) {
    ASSERT_TRUE(harness.runUntil([&] { return leaver.state() == ConnectionState::JoinedLobby; }));
    ASSERT_TRUE(leaver.joinRoom("ghosts").ok());
    ASSERT_TRUE(harness.runUntil([&] { return leaver.inRoom() && observer.players().size() == 2; }));
  }
  // After a reconnect the server holds the observer and the new session, so 2 shows that the old
  // one is gone; after destruction only the observer is left.
  EXPECT_EQ(harness.server().stats().sessions, c.how == Leaving::Destruction ? 1u : 2u);
}

// Pairs each of the five ways with a leaving member and a leaving master, which makes ten cases.
std::vector<LeaveCase> allCases() {
  std::vector<LeaveCase> cases;
  for (Leaving how :
       {Leaving::ConnectWhileConnected, Leaving::ConnectWhileConnecting, Leaving::ConnectWhileDisconnecting,
        Leaving::DisconnectThenConnect, Leaving::Destruction}) {
    for (bool master : {false, true}) cases.push_back({how, master});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOfLeaving, ReconnectTest, ::testing::ValuesIn(allCases()), caseName);

}  // namespace reconnect

// The service killed outright: no goodbye, no answers. With the client's time stepped 20 ms a round, it
// notices within 2 s, says why and which address, and is Disconnected.
TEST(ServiceLoss, IsNoticedWithinTwoSecondsAndNamed) {
  RoomHarness harness;
  harness.useSteppedClock(20'000);
  RoomConnection& a = harness.addClient("a");
  RoomConnection& b = harness.addClient("b");
  harness.fillRoom("lost", {&a, &b});
  harness.settle(100);  // two seconds of quiet room: the probes keep it alive
  ASSERT_TRUE(a.inRoom() && b.inRoom());
  harness.server().abandon();
  // The limit is measured on the stepped clock, where 2,000,000 microseconds are 100 rounds of 20
  // ms, so a slow machine does not change the result.
  const int64_t killedAt = harness.steppedMicros;
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<Disconnected>(a); }));
  EXPECT_LE(harness.steppedMicros - killedAt, 2'000'000);
  EXPECT_EQ(harness.eventsOf<Disconnected>(a)[0].reason, DisconnectReason::Timeout);
  EXPECT_EQ(a.state(), ConnectionState::Disconnected);
  EXPECT_FALSE(a.inRoom());
  EXPECT_EQ(a.lastProblem().address, "127.0.0.1:" + std::to_string(harness.connectSettings().port));
  EXPECT_EQ(a.lastProblem().reason, "connection lost: no answer for 1.2 s");
}

// A frame that stalls (a scene load) is not a lost service: the probe only leaves when the loop runs.
TEST(ServiceLoss, AStalledFrameIsNotALoss) {
  RoomHarness harness;
  harness.useSteppedClock(20'000);
  RoomConnection& a = harness.addClient("a");
  harness.settle(10);
  // Three seconds pass in one jump without a round in between, well over the 1.2 s that count as a
  // loss in the test above. The 100 rounds that follow give a mistaken loss two more seconds to
  // show.
  harness.steppedMicros += 3'000'000;
  harness.settle(100);
  EXPECT_FALSE(harness.received<Disconnected>(a));
  EXPECT_EQ(a.state(), ConnectionState::JoinedLobby);
}

// A join the service never answers fails at the client's deadline through the usual event; the answer
// that comes after all is turned down: the client leaves that room at once.
TEST(JoinDeadline, AnUnansweredJoinFailsAndALateAnswerIsLeft) {
  RoomHarness harness;
  harness.useSteppedClock(50'000);
  // Only the join's deadline counts here: a service silent this long would otherwise be taken for lost.
  harness.adjustSettings = [](ConnectSettings& s) { s.lossTimeoutMs = 60'000; };
  RoomConnection& a = harness.addClient("a");
  RoomConnection& b = harness.addClient("b");
  harness.fillRoom("late", {&a});
  harness.clearEvents();
  harness.setServerFrozen(true);
  // The join itself succeeds here, because the result only says that the request was accepted; the
  // failure comes later as an event.
  ASSERT_TRUE(b.joinRoom("late").ok());
  harness.settle(99);  // 4.95 s of the clients' time
  EXPECT_EQ(b.state(), ConnectionState::Joining);
  // Two more rounds of 50 ms bring the time from 4.95 s to 5.05 s, so the deadline is shown to
  // fall between the two.
  harness.settle(2);
  ASSERT_EQ(testing::describeAll(harness.events(b)), (std::vector<std::string>{"join-failed no answer"}));
  EXPECT_EQ(b.state(), ConnectionState::JoinedLobby);
  harness.setServerFrozen(false);
  // With the server running again, a sees a player leave, which can only happen if the late join
  // was granted first and then given up.
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<PlayerLeft>(a); }));
  harness.settle();
  EXPECT_FALSE(b.inRoom());
  // The list is the same as before, so the late answer reached b without raising any event there.
  EXPECT_EQ(testing::describeAll(harness.events(b)), (std::vector<std::string>{"join-failed no answer"}));
  EXPECT_EQ(a.players().size(), 1u);
}

}  // namespace
}  // namespace quelmo::net
