// The room service as a process on a test host of its own, and clients on two more, in network
// namespaces this test makes (netns_lab.h): real datagrams over veth links, 5 % of them dropped by
// nftables at each host and the clients' links delayed 100 ± 20 ms each way by wirefilter. Reliable
// calls arrive once and in order; a master cut off by a partition is replaced after the server's
// timeout while the other player goes on, and it gets back in once the partition heals.
//
// These need root. Run as anyone else they skip and say so; as root, a machine that cannot make the
// namespaces or lacks the tools fails with the reason.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/net/room_connection.h"
#include "tests/app/netns_lab.h"
#include "tests/platform/net/room_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing::netns_fault_test {

using namespace net;

class NetnsFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bool needsRoot = false;
    if (const std::string why = NetnsLab::unavailable(needsRoot); !why.empty()) {
      if (needsRoot) GTEST_SKIP() << why;
      FAIL() << why;
    }
    lab_ = std::make_unique<NetnsLab>(std::vector<NetnsLab::Host>{{}, {100, 20}, {100, 20}});
    ASSERT_TRUE(lab_->ok()) << lab_->problem();
    for (size_t h = 0; h < 3; ++h) ASSERT_TRUE(lab_->dropIncoming(h, 5)) << lab_->problem();
    const auto config = freshTestFolder() / "server.json";
    std::ofstream(config) << R"({"peerTimeoutMs": 2500, "statsIntervalMs": 100})";
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/sbin/ip", "netns", "exec", lab_->ns(0), QUELMO_SERVER_BINARY, "--bind",
                                 lab_->address(0), "--port", "5055", "--config", config.string()},
        std::vector<std::string>{});
    ASSERT_TRUE(server_->awaitLine("listening on", 20)) << server_->output();
  }
  void TearDown() override {
    clients_.clear();
    if (server_) server_->kill(SIGKILL);
    server_.reset();
    lab_.reset();
  }

  struct Client {
    std::unique_ptr<RoomConnection> connection;
    std::vector<RoomEvent> events;
  };
  // A client whose socket belongs to host `host`.
  RoomConnection& connect(const std::string& name, size_t host) {
    Client& c = clients_.emplace_back(Client{std::make_unique<RoomConnection>(), {}});
    NetnsLab::Inside inside(*lab_, host);
    EXPECT_TRUE(inside.entered());
    EXPECT_TRUE(c.connection->setPlayerName(name).ok());
    ConnectSettings s;
    s.host = lab_->address(0);
    s.port = 5055;
    s.appId = RoomHarness::kAppId;
    s.gameVersion = RoomHarness::kGameVersion;
    s.faults = FaultSettings{};  // the lab's links are the faults here
    EXPECT_TRUE(c.connection->connect(s).ok());
    return *c.connection;
  }
  std::vector<RoomEvent>& events(const RoomConnection& c) {
    for (Client& x : clients_) {
      if (x.connection.get() == &c) return x.events;
    }
    throw std::runtime_error("not a client here");
  }
  template <class E>
  std::vector<E> eventsOf(const RoomConnection& c) {
    std::vector<E> out;
    for (const auto& e : events(c)) {
      if (const E* x = std::get_if<E>(&e)) out.push_back(*x);
    }
    return out;
  }
  void round() {
    for (Client& c : clients_) {
      c.connection->poll();
      while (auto e = c.connection->nextEvent()) c.events.push_back(std::move(*e));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bool runUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      round();
    }
    return true;
  }
  // Two players in the room "lab": a on host 1 (the master), b on host 2.
  void fillRoom(RoomConnection*& a, RoomConnection*& b) {
    a = &connect("a", 1);
    b = &connect("b", 2);
    ASSERT_TRUE(runUntil([&] { return a->state() == ConnectionState::JoinedLobby && b->state() == ConnectionState::JoinedLobby; }))
        << a->stateName() << " " << a->lastProblem().reason << " / " << b->stateName() << "\n" << server_->output();
    ASSERT_TRUE(a->createRoom("lab", 8).ok());
    ASSERT_TRUE(runUntil([&] { return a->inRoom(); }));
    ASSERT_TRUE(b->joinRoom("lab").ok());
    ASSERT_TRUE(runUntil([&] { return b->inRoom() && a->players().size() == 2; }));
  }

  std::unique_ptr<NetnsLab> lab_;
  std::unique_ptr<ChildProcess> server_;
  std::vector<Client> clients_;
};

TEST_F(NetnsFaultTest, ReliableCallsArriveOnceAndInOrderThroughLossAndDelay) {
  RoomConnection *a = nullptr, *b = nullptr;
  fillRoom(a, b);
  auto ids = a->instantiate("VantroVehicles/Heli", {}, {});
  ASSERT_TRUE(ids.ok());
  ASSERT_TRUE(runUntil([&] { return !eventsOf<ObjectInstantiated>(*b).empty(); }));
  constexpr int kCalls = 50;
  int sent = 0, written = 0;
  a->setStreamRate(10);
  auto nextCall = std::chrono::steady_clock::now();
  ASSERT_TRUE(runUntil(
      [&] {
        if (sent < kCalls && std::chrono::steady_clock::now() >= nextCall) {
          EXPECT_TRUE(a->call(ids.value()[0], "beginRace", CallTarget::Others, {int32_t{sent++}}).ok());
          nextCall += std::chrono::milliseconds(40);
        }
        if (a->streamTickDue()) {
          EXPECT_TRUE(a->writeState(ids.value()[0], {static_cast<float>(++written)}).ok());
        }
        return eventsOf<CallReceived>(*b).size() >= kCalls;
      },
      20))
      << eventsOf<CallReceived>(*b).size() << " calls arrived";
  const auto settleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  runUntil([&] { return std::chrono::steady_clock::now() > settleUntil; });
  auto calls = eventsOf<CallReceived>(*b);
  ASSERT_EQ(calls.size(), static_cast<size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(std::get<int32_t>(calls[i].args[0]), i);
  auto states = eventsOf<StateReceived>(*b);
  EXPECT_GT(states.size(), 5u);
  for (size_t i = 1; i < states.size(); ++i) {
    EXPECT_GT(std::get<float>(states[i].values[0]), std::get<float>(states[i - 1].values[0]));
  }
  // The delay is on the wire: a clock ping crosses the client's link twice, each way at least 80 ms
  // (100 - 20), less the link's own timer granularity of a few milliseconds.
  EXPECT_GE(b->roundTripMicros(), 2 * 75'000);
}

TEST_F(NetnsFaultTest, APartitionedMasterIsReplacedAndGetsBackInWhenItHeals) {
  RoomConnection *a = nullptr, *b = nullptr;
  fillRoom(a, b);
  ASSERT_TRUE(a->isMasterClient());
  ASSERT_TRUE(lab_->partition(1, true)) << lab_->problem();
  // The cut-off client notices first (no answer for its loss timeout); the server ends its session at
  // the peer timeout, and the other player is master from then on, still in the room.
  ASSERT_TRUE(runUntil([&] { return b->isMasterClient(); }, 15)) << server_->output();
  EXPECT_EQ(a->state(), ConnectionState::Disconnected);
  EXPECT_NE(a->lastProblem().reason.find("connection lost"), std::string::npos) << a->lastProblem().reason;
  EXPECT_TRUE(b->inRoom());
  EXPECT_EQ(b->players().size(), 1u);

  ASSERT_TRUE(lab_->partition(1, false)) << lab_->problem();
  ASSERT_TRUE(lab_->dropIncoming(1, 5)) << lab_->problem();
  RoomConnection& again = connect("a", 1);
  ASSERT_TRUE(runUntil([&] { return again.state() == ConnectionState::JoinedLobby; }, 15)) << again.lastProblem().reason;
  ASSERT_TRUE(again.joinRoom("lab").ok());
  ASSERT_TRUE(runUntil([&] { return again.inRoom() && b->players().size() == 2; }));
  EXPECT_FALSE(again.isMasterClient());
  EXPECT_TRUE(b->isMasterClient());
}

}  // namespace quelmo::testing::netns_fault_test
