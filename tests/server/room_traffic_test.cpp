// Networked objects, remote calls and what late joiners receive.
#include <gtest/gtest.h>

#include <set>

#include "tests/platform/net/room_harness.h"

namespace quelmo::server {
namespace {

using namespace net;
using testing::RoomHarness;

class RoomTrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = &harness.addClient("a");
    b = &harness.addClient("b");
    c = &harness.addClient("c");
    harness.fillRoom("traffic", {a, b, c});
    harness.clearEvents();
  }
  uint32_t spawn(RoomConnection& owner, const std::string& path, size_t views = 1) {
    auto ids = owner.instantiate(path, Vec3{1, 2, 3}, Quat{0, 0, 0, 1}, views, {std::string("red")});
    EXPECT_TRUE(ids.ok()) << ids.error();
    return ids.ok() ? ids.value()[0] : 0;
  }
  // Joins a fresh client and returns its events from the room join on, once `count` arrived.
  std::vector<std::string> lateJoinerSees(size_t count) {
    RoomConnection& late = harness.addClient("late");
    harness.clearEvents();
    EXPECT_TRUE(late.joinRoom("traffic").ok());
    EXPECT_TRUE(harness.runUntil([&] { return harness.events(late).size() >= count; }));
    harness.settle();
    return testing::describeAll(harness.events(late));
  }

  RoomHarness harness;
  RoomConnection* a = nullptr;
  RoomConnection* b = nullptr;
  RoomConnection* c = nullptr;
};

TEST_F(RoomTrafficTest, InstantiateReachesEveryOtherPeerWithItsData) {
  const uint32_t view = spawn(*a, "VantroVehicles/Heli", 3);
  EXPECT_TRUE(a->isMine(view));
  for (RoomConnection* peer : {b, c}) {
    ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*peer); }));
    auto made = harness.eventsOf<ObjectInstantiated>(*peer)[0];
    EXPECT_EQ(made.owner, a->localActor());
    EXPECT_EQ(made.resourcePath, "VantroVehicles/Heli");
    EXPECT_EQ(made.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(made.viewIds, (std::vector<uint32_t>{view, view + 1, view + 2}));
    EXPECT_EQ(made.data, (std::vector<WireValue>{std::string("red")}));
    EXPECT_EQ(peer->ownerOf(view + 2), a->localActor());
    EXPECT_FALSE(peer->isMine(view));
  }
  EXPECT_TRUE(harness.events(*a).empty());  // the sender made its own copy already
}

TEST_F(RoomTrafficTest, LateJoinerGetsMembersThenObjectsThenBufferedCallsThenLiveTraffic) {
  const uint32_t heli = spawn(*a, "VantroVehicles/Heli");
  const uint32_t car = spawn(*b, "VantroVehicles/Car");
  ASSERT_TRUE(harness.runUntil([&] { return b->ownerOf(heli) != 0 && a->ownerOf(car) != 0; }));
  ASSERT_TRUE(a->writeState(heli, {Vec3{5, 5, 5}}).ok());
  ASSERT_TRUE(a->call(heli, "Sendname", CallTarget::All, {std::string("a")}, {.buffered = true}).ok());
  ASSERT_TRUE(a->call(heli, "OneShoot", CallTarget::All, {}).ok());  // not buffered: not replayed
  ASSERT_TRUE(b->call(car, "Sendname", CallTarget::All, {std::string("b")}, {.buffered = true}).ok());
  ASSERT_TRUE(b->call(heli, "driverExitRPC", CallTarget::Others, {}, {.buffered = true}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.eventsOf<CallReceived>(*c).size() == 4; }));

  auto seen = lateJoinerSees(7);
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "joined traffic", "instantiate " + std::to_string(heli), "state " + std::to_string(heli),
                "instantiate " + std::to_string(car), "call Sendname " + std::to_string(heli),
                "call Sendname " + std::to_string(car), "call driverExitRPC " + std::to_string(heli)}));
}

TEST_F(RoomTrafficTest, ALeaversObjectsAreDestroyedEverywhereAndNotReplayed) {
  const uint32_t first = spawn(*a, "VantroVehicles/Heli");
  const uint32_t second = spawn(*a, "VantroVehicles/Car");
  const uint32_t kept = spawn(*b, "VantroVehicles/Bike");
  ASSERT_TRUE(harness.runUntil([&] { return a->ownerOf(kept) != 0; }));
  ASSERT_TRUE(a->call(kept, "Sendname", CallTarget::All, {std::string("from a")}, {.buffered = true}).ok());
  ASSERT_TRUE(harness.runUntil([&] {
    return harness.eventsOf<ObjectInstantiated>(*c).size() == 3 && harness.received<CallReceived>(*b) &&
           harness.received<CallReceived>(*c);
  }));
  harness.clearEvents();
  ASSERT_TRUE(a->leaveRoom().ok());
  for (RoomConnection* peer : {b, c}) {
    ASSERT_TRUE(harness.runUntil([&] { return harness.received<PlayerLeft>(*peer); }));
    EXPECT_EQ(testing::describeAll(harness.events(*peer)),
              (std::vector<std::string>{"destroy " + std::to_string(first),
                                        "destroy " + std::to_string(second), "player-left 1", "master 2"}));
    EXPECT_EQ(peer->ownerOf(first), 0u);
  }
  // The late joiner sees b's object only, and not the call a buffered on it.
  EXPECT_EQ(lateJoinerSees(2),
            (std::vector<std::string>{"joined traffic", "instantiate " + std::to_string(kept)}));
}

TEST_F(RoomTrafficTest, DestroyDropsTheCachedInstantiateAndItsBufferedCalls) {
  const uint32_t view = spawn(*a, "VantroVehicles/Heli");
  ASSERT_TRUE(harness.runUntil([&] { return b->ownerOf(view) != 0; }));
  ASSERT_TRUE(b->call(view, "Sendname", CallTarget::All, {std::string("x")}, {.buffered = true}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<CallReceived>(*c); }));
  ASSERT_TRUE(a->destroy(view).ok());
  EXPECT_EQ(a->ownerOf(view), 0u);
  for (RoomConnection* peer : {b, c}) {
    ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectDestroyed>(*peer); }));
    EXPECT_EQ(harness.eventsOf<ObjectDestroyed>(*peer)[0].by, a->localActor());
  }
  EXPECT_EQ(lateJoinerSees(1), (std::vector<std::string>{"joined traffic"}));
}

TEST_F(RoomTrafficTest, TargetGroupsDecideWhoRunsACall) {
  // a is master (actor 1). For every sender and target: who receives it through the service, and
  // whether the sender runs it itself.
  struct Case {
    RoomConnection* sender;
    CallTarget target;
    std::set<RoomConnection*> receivers;
    bool runsLocally;
  };
  const uint32_t view = spawn(*b, "VantroVehicles/Car");
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*c); }));
  const Case cases[] = {
      {a, CallTarget::All, {b, c}, true},        {a, CallTarget::Others, {b, c}, false},
      {a, CallTarget::MasterClient, {}, true},   {b, CallTarget::All, {a, c}, true},
      {b, CallTarget::Others, {a, c}, false},    {b, CallTarget::MasterClient, {a}, false},
      {c, CallTarget::MasterClient, {a}, false},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE("case " + std::to_string(n));
    harness.clearEvents();
    auto outcome = k.sender->call(view, "probe", k.target, {int32_t{n}});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value().runLocally, k.runsLocally);
    if (!k.receivers.empty()) {
      ASSERT_TRUE(harness.runUntil([&] {
        for (auto* r : k.receivers) {
          if (!harness.received<CallReceived>(*r)) return false;
        }
        return true;
      }));
    }
    harness.settle();
    for (RoomConnection* peer : {a, b, c}) {
      auto calls = harness.eventsOf<CallReceived>(*peer);
      EXPECT_EQ(calls.size(), k.receivers.contains(peer) ? 1u : 0u) << "peer actor " << peer->localActor();
      for (const auto& call : calls) {
        EXPECT_EQ(call.sender, k.sender->localActor());
        EXPECT_EQ(call.target, k.target);
        EXPECT_EQ(call.args, (std::vector<WireValue>{int32_t{n}}));
      }
    }
    ++n;
  }
}

TEST_F(RoomTrafficTest, OperationNamesAreInternedForTheRoom) {
  const uint32_t view = spawn(*a, "VantroVehicles/Heli");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(a->call(view, "RPCGunFire", CallTarget::Others, {true}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.eventsOf<CallReceived>(*b).size() == 3; }));
  // The first went by name and was interned; the next ones by id; all arrive named.
  for (const auto& call : harness.eventsOf<CallReceived>(*b)) EXPECT_EQ(call.operation, "RPCGunFire");
  ASSERT_TRUE(b->call(view, "RPCGunFire", CallTarget::Others, {false}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<CallReceived>(*a); }));
  EXPECT_EQ(harness.eventsOf<CallReceived>(*a)[0].operation, "RPCGunFire");
}

}  // namespace
}  // namespace quelmo::server
