// The server sends each turn only to the peers that have something to send, found by their transport
// slot. Once players have left, the slots in use are scattered; every peer must still get all of its
// traffic, in order, wherever its slot lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/net/room_harness.h"

namespace quelmo::server {
namespace {

using namespace net;
using testing::RoomHarness;

TEST(PeerSlots, EveryPeerGetsItsTrafficWhereverItsSlotLies) {
  RoomHarness harness;
  // The transport hands a newcomer the lowest free slot: the clients take slots 0..13 in order.
  std::vector<RoomConnection*> slot;
  for (int i = 0; i < 14; ++i) slot.push_back(&harness.addClient("p" + std::to_string(i)));
  for (int i : {1, 2, 5, 8, 12}) harness.removeClient(*slot[i]);
  ASSERT_TRUE(harness.runUntil([&] { return harness.server().stats().sessions == 9; }));
  // Two newcomers fill the lowest gaps, 1 and 2.
  slot[1] = &harness.addClient("q1");
  slot[2] = &harness.addClient("q2");

  // Rooms over runs of neighbouring slots, slots far apart, the lowest and the highest slot.
  struct Case {
    const char* room;
    std::vector<int> slots;  // the first one sends
  };
  const Case cases[] = {
      {"run", {1, 2, 3, 4}},
      {"apart", {6, 13}},
      {"ends", {0, 11, 9}},
      {"lone pair", {10, 7}},
  };
  for (const Case& c : cases) {
    std::vector<RoomConnection*> members;
    for (int s : c.slots) members.push_back(slot[s]);
    harness.fillRoom(c.room, members);
  }
  std::vector<uint32_t> view;
  for (const Case& c : cases) {
    auto ids = slot[c.slots[0]]->instantiate("VantroVehicles/Car", Vec3{}, Quat{0, 0, 0, 1});
    ASSERT_TRUE(ids.ok()) << c.room << ": " << ids.error();
    view.push_back(ids.value()[0]);
  }
  for (const Case& c : cases) {
    RoomConnection& last = *slot[c.slots.back()];
    ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(last); })) << c.room;
  }
  harness.clearEvents();

  // Every round each room's sender calls the others; the server takes one turn, and by then it has
  // sent each call on to every receiver and acknowledged it to the sender: datagrams on the loopback
  // network are in the receiving socket when the send returns, so one poll of a client reads them.
  constexpr int kCalls = 8;
  for (int n = 0; n < kCalls; ++n) {
    for (size_t r = 0; r < std::size(cases); ++r) {
      RoomConnection& sender = *slot[cases[r].slots[0]];
      auto sent = sender.call(view[r], "Tick", CallTarget::Others, {int32_t{n}});
      ASSERT_TRUE(sent.ok()) << cases[r].room << ": " << sent.error();
      sender.flush();
    }
    harness.server().poll(0);
    for (size_t r = 0; r < std::size(cases); ++r) {
      const Case& c = cases[r];
      RoomConnection& sender = *slot[c.slots[0]];
      sender.poll();
      EXPECT_EQ(sender.sendBacklog(), 0u) << c.room << ", round " << n << ": the sender's call unacknowledged";
      for (size_t m = 1; m < c.slots.size(); ++m) {
        RoomConnection& receiver = *slot[c.slots[m]];
        receiver.poll();
        std::vector<CallReceived> calls;
        while (auto event = receiver.nextEvent()) {
          if (auto* call = std::get_if<CallReceived>(&*event)) calls.push_back(*call);
        }
        ASSERT_EQ(calls.size(), 1u) << c.room << ", slot " << c.slots[m] << ", round " << n;
        EXPECT_EQ(calls[0].sender, sender.localActor());
        EXPECT_EQ(calls[0].args, (std::vector<protocol::WireValue>{int32_t{n}})) << c.room << ", round " << n;
      }
    }
  }
}

}  // namespace
}  // namespace quelmo::server
