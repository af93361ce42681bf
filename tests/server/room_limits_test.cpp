// What the service refuses: other peers' views, ids outside a block, floods, and the bounds it keeps.
#include <gtest/gtest.h>

#include "tests/platform/net/room_harness.h"

namespace quelmo::server {
namespace {

using namespace net;
using namespace protocol;
using testing::RoomHarness;

ServerSettings tightSettings() {
  ServerSettings s = RoomHarness::testSettings();
  s.maxBufferedCallsPerRoom = 3;
  s.callsPerSecond = 50;
  s.floodViolationsPerSecond = 20;
  return s;
}

class RoomLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = &harness.addClient("owner");
    other = &harness.addClient("other");
    watcher = &harness.addClient("watcher");
    harness.fillRoom("limits", {owner, other, watcher});
    auto ids = owner->instantiate("VantroVehicles/Heli", {}, {});
    ASSERT_TRUE(ids.ok());
    view = ids.value()[0];
    ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*watcher); }));
    harness.clearEvents();
  }
  std::vector<std::string> lateJoinerCalls() {
    RoomConnection& late = harness.addClient("late");
    EXPECT_TRUE(late.joinRoom("limits").ok());
    EXPECT_TRUE(harness.runUntil([&] { return late.inRoom(); }));
    harness.settle();
    std::vector<std::string> calls;
    for (const auto& call : harness.eventsOf<CallReceived>(late)) {
      calls.push_back(call.operation + "(" + std::to_string(std::get<int32_t>(call.args.at(0))) + ")@" +
                      std::to_string(call.viewId));
    }
    return calls;
  }

  RoomHarness harness{tightSettings()};
  RoomConnection* owner = nullptr;
  RoomConnection* other = nullptr;
  RoomConnection* watcher = nullptr;
  uint32_t view = 0;
};

TEST_F(RoomLimitsTest, OwnershipViolationsReachNobody) {
  // The client library would refuse these, so they go out raw, as a modified client would send them.
  StateBatch state;
  state.entries = {StateEntry{view, 1, 1, {1.0f}}};
  Call ownerOnly;
  ownerOnly.viewId = view;
  ownerOnly.operationName = "ApplyDamage";
  ownerOnly.flags = call_flags::kOwnerOnly;
  ownerOnly.args = {100.0f};
  ASSERT_TRUE(other->sendRaw(state).ok());
  ASSERT_TRUE(other->sendRaw(Destroy{0, view}).ok());
  ASSERT_TRUE(other->sendRaw(ownerOnly).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.eventsOf<Refused>(*other).size() == 2; }));
  harness.settle();
  auto refusals = harness.eventsOf<Refused>(*other);
  EXPECT_EQ(refusals[0].refused, MessageType::Destroy);
  EXPECT_EQ(refusals[0].code, RefusalCode::NotOwner);
  EXPECT_EQ(refusals[1].refused, MessageType::Call);
  EXPECT_EQ(refusals[1].code, RefusalCode::NotOwner);
  EXPECT_TRUE(harness.events(*owner).empty()) << testing::describe(harness.events(*owner).front());
  EXPECT_TRUE(harness.events(*watcher).empty()) << testing::describe(harness.events(*watcher).front());
  EXPECT_EQ(watcher->ownerOf(view), owner->localActor());
  EXPECT_NE(harness.serverLog().find("owned by actor 1"), std::string::npos);
  EXPECT_NE(harness.serverLog().find("Destroy from actor 2 refused: view " + std::to_string(view) +
                                     " belongs to actor 1"),
            std::string::npos);
  // The owner itself may do all of it.
  ASSERT_TRUE(owner->call(view, "ApplyDamage", CallTarget::Others, {100.0f}, {.ownerOnly = true}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<CallReceived>(*watcher); }));
}

TEST_F(RoomLimitsTest, ViewIdsOutsideTheBlockOrUsedBeforeAreRefused) {
  Instantiate foreign;
  foreign.resourcePath = "VantroVehicles/Car";
  foreign.viewIds = {view + 5};  // inside the owner's block, not the sender's
  ASSERT_TRUE(other->sendRaw(foreign).ok());
  Instantiate scene = foreign;
  scene.viewIds = {5};
  ASSERT_TRUE(other->sendRaw(scene).ok());
  Instantiate reused = foreign;
  reused.viewIds = {view};
  ASSERT_TRUE(owner->sendRaw(reused).ok());
  Instantiate escaping = foreign;
  escaping.resourcePath = "../secrets";
  escaping.viewIds = {view + 1};
  ASSERT_TRUE(owner->sendRaw(escaping).ok());
  ASSERT_TRUE(harness.runUntil([&] {
    return harness.eventsOf<Refused>(*other).size() == 2 && harness.eventsOf<Refused>(*owner).size() == 2;
  }));
  EXPECT_EQ(harness.eventsOf<Refused>(*other)[0].code, RefusalCode::ViewIdOutsideBlock);
  EXPECT_EQ(harness.eventsOf<Refused>(*other)[1].code, RefusalCode::ViewIdOutsideBlock);
  EXPECT_EQ(harness.eventsOf<Refused>(*owner)[0].code, RefusalCode::ViewIdInUse);
  EXPECT_EQ(harness.eventsOf<Refused>(*owner)[1].code, RefusalCode::InvalidValue);
  harness.settle();
  EXPECT_FALSE(harness.received<ObjectInstantiated>(*watcher));
}

TEST_F(RoomLimitsTest, AFloodDisconnectsThePeerAndSparesTheRoom) {
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(other->call(view, "OneShoot", CallTarget::Others, {int32_t{i}}).ok());
  other->flush();
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<Disconnected>(*other); }));
  EXPECT_EQ(harness.eventsOf<Disconnected>(*other)[0].reason, DisconnectReason::Flood);
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<net::PlayerLeft>(*owner); }));
  EXPECT_NE(harness.serverLog().find("disconnected for flooding"), std::string::npos);
  // The burst allowance got through, the rest did not.
  const size_t got = harness.eventsOf<CallReceived>(*watcher).size();
  EXPECT_GE(got, 50u);
  EXPECT_LT(got, 300u);
  EXPECT_EQ(harness.server().stats().floodDisconnects, 1u);
  // The room goes on.
  ASSERT_TRUE(owner->call(view, "OneShoot", CallTarget::Others, {int32_t{-1}}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.eventsOf<CallReceived>(*watcher).size() == got + 1; }));
}

TEST_F(RoomLimitsTest, BufferedCallsStayWithinTheRoomBoundOldestOfTheSameKindFirst) {
  auto ids = other->instantiate("VantroVehicles/Car", {}, {});
  ASSERT_TRUE(ids.ok());
  const uint32_t car = ids.value()[0];
  ASSERT_TRUE(harness.runUntil([&] { return owner->ownerOf(car) != 0; }));
  auto buffered = [&](uint32_t target, const char* op, int arg) {
    ASSERT_TRUE(owner->call(target, op, CallTarget::All, {int32_t{arg}}, {.buffered = true}).ok());
  };
  buffered(view, "a", 0);
  buffered(view, "a", 1);
  buffered(car, "b", 0);
  buffered(view, "a", 2);  // at the bound of 3: drops a(0), the oldest of its view and operation
  buffered(car, "c", 0);   // nothing of its kind: drops the oldest, a(1)
  const std::string v = std::to_string(view), k = std::to_string(car);
  EXPECT_EQ(lateJoinerCalls(), (std::vector<std::string>{"b(0)@" + k, "a(2)@" + v, "c(0)@" + k}));
}

TEST_F(RoomLimitsTest, CompactedCallsKeepOnlyTheNewest) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(
        owner->call(view, "Sendname", CallTarget::All, {int32_t{i}}, {.buffered = true, .compact = true})
            .ok());
  }
  EXPECT_EQ(lateJoinerCalls(), (std::vector<std::string>{"Sendname(2)@" + std::to_string(view)}));
}

TEST_F(RoomLimitsTest, ACompactedCallNeverReplacesAnotherSendersCall) {
  ASSERT_TRUE(
      owner->call(view, "Sendname", CallTarget::All, {int32_t{1}}, {.buffered = true, .compact = true}).ok());
  harness.settle();
  ASSERT_TRUE(
      other->call(view, "Sendname", CallTarget::All, {int32_t{9}}, {.buffered = true, .compact = true}).ok());
  const std::string v = std::to_string(view);
  EXPECT_EQ(lateJoinerCalls(), (std::vector<std::string>{"Sendname(1)@" + v, "Sendname(9)@" + v}));
}

TEST_F(RoomLimitsTest, MasterOnlyCallsFromAStaleMasterAreRefused) {
  ASSERT_TRUE(owner->isMasterClient());
  Call call;
  call.viewId = view;
  call.operationName = "setTime";
  call.flags = call_flags::kMasterOnly;
  call.masterSwitch = owner->masterSwitch() - 1;
  call.args = {int32_t{1}};
  ASSERT_TRUE(owner->sendRaw(call).ok());
  call.masterSwitch = owner->masterSwitch();
  ASSERT_TRUE(other->sendRaw(call).ok());
  ASSERT_TRUE(harness.runUntil(
      [&] { return harness.received<Refused>(*owner) && harness.received<Refused>(*other); }));
  EXPECT_EQ(harness.eventsOf<Refused>(*owner)[0].code, RefusalCode::StaleMaster);
  EXPECT_EQ(harness.eventsOf<Refused>(*other)[0].code, RefusalCode::NotMaster);
  ASSERT_TRUE(owner->call(view, "setTime", CallTarget::Others, {int32_t{2}}, {.masterOnly = true}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<CallReceived>(*watcher); }));
  EXPECT_EQ(harness.eventsOf<CallReceived>(*watcher).size(), 1u);
}

TEST(RoomBacklog, APeerThatStopsReadingIsDroppedAtTheBacklogLimit) {
  ServerSettings settings = RoomHarness::testSettings();
  settings.maxBacklogPackets = 32;
  RoomHarness harness(settings);
  RoomConnection& talker = harness.addClient("talker");
  RoomConnection& stuck = harness.addClient("stuck");
  harness.fillRoom("backlog", {&talker, &stuck});
  auto ids = talker.instantiate("VantroVehicles/Car", {}, {});
  ASSERT_TRUE(ids.ok());
  harness.setFrozen(stuck, true);
  // Reliable calls pile up unacknowledged for the peer that no longer reads.
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(talker.call(ids.value()[0], "OneShoot", CallTarget::Others, {}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.server().stats().backlogDisconnects == 1; }));
  EXPECT_NE(harness.serverLog().find("packets waiting, more than 32; disconnecting"), std::string::npos);
  ASSERT_TRUE(harness.runUntil([&] { return talker.players().size() == 1; }));
  EXPECT_TRUE(talker.inRoom());
}

TEST_F(RoomLimitsTest, MalformedMessagesAreDroppedAndLogged) {
  Call call;
  call.viewId = view;
  call.operationId = 999;  // never interned
  call.args = {int32_t{1}};
  ASSERT_TRUE(other->sendRaw(call).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<Refused>(*other); }));
  EXPECT_EQ(harness.eventsOf<Refused>(*other)[0].code, RefusalCode::InvalidValue);
  EXPECT_NE(harness.serverLog().find("operation id 999 is not interned"), std::string::npos);
  EXPECT_TRUE(other->inRoom());
}

}  // namespace
}  // namespace quelmo::server
