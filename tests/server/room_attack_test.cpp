// The service under attack and at its limits: connect floods, rate limits that are answered, ping
// floods, stored-state budgets, a full server, players who start at the same moment and a burst of
// newcomers beside a room at play.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "tests/platform/net/room_harness.h"

namespace quelmo::server {
namespace {

using namespace net;
using namespace protocol;
using testing::RoomHarness;

// A plain UDP socket that speaks just enough of the transport to open connections it never finishes,
// from an address of its own on the loopback network.
class ConnectFlooder {
 public:
  ConnectFlooder(const char* fromAddress, uint16_t toPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, fromAddress, &local.sin_addr);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    to_.sin_family = AF_INET;
    to_.sin_port = htons(toPort);
    inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
  }
  ~ConnectFlooder() {
    if (fd_ >= 0) close(fd_);
  }
  bool ready() const { return bound_; }

  // One connection request with its own connection id, as a new client would send it.
  void sendConnect(uint32_t connectId) {
    struct {
      ENetProtocolHeader header;
      ENetProtocolConnect connect;
    } ENET_PACKED datagram{};
    datagram.header.peerID = htons(
        static_cast<uint16_t>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
    datagram.header.sentTime = htons(static_cast<uint16_t>(connectId));
    ENetProtocolConnect& c = datagram.connect;
    c.header.command = static_cast<uint8_t>(int{ENET_PROTOCOL_COMMAND_CONNECT} |
                                            int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
    c.header.channelID = 0xFF;
    c.header.reliableSequenceNumber = htons(1);
    c.outgoingPeerID = htons(0);
    c.incomingSessionID = 0xFF;
    c.outgoingSessionID = 0xFF;
    c.mtu = htonl(1392);
    c.windowSize = htonl(32768);
    c.channelCount = htonl(kChannelCount);
    c.packetThrottleInterval = htonl(5000);
    c.packetThrottleAcceleration = htonl(2);
    c.packetThrottleDeceleration = htonl(2);
    c.connectID = htonl(connectId);
    sendto(fd_, &datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
  sockaddr_in to_{};
};

TEST(ConnectFlood, HalfOpenConnectsNeitherFillTheSlotsNorLockOutAPlayer) {
  RoomHarness harness;
  ConnectFlooder flooder("127.0.0.77", harness.server().port());
  ASSERT_TRUE(flooder.ready());
  const ServerSettings defaults;
  size_t mostHalfOpen = 0;
  RoomConnection* player = nullptr;
  // About 4,100 connection requests that never finish, in bursts between turns of the server; a player
  // from another address starts connecting half-way.
  for (uint32_t i = 0; i < 4100; ++i) {
    flooder.sendConnect(i + 1);
    if (i % 100 == 99) {
      harness.settle(1);
      mostHalfOpen = std::max(mostHalfOpen, harness.server().stats().handshakes);
    }
    if (i == 2000) player = &harness.startClient("player");
  }
  ASSERT_TRUE(harness.runUntil([&] { return player->state() == ConnectionState::JoinedLobby; }))
      << player->stateName();
  const ServerStats stats = harness.server().stats();
  // The flooder's address holds at most its share of slots; the one more is the player's own handshake.
  EXPECT_LE(mostHalfOpen, defaults.maxPeersPerAddress + 1);
  EXPECT_GT(stats.connectsDropped, 4000u);
  // The half-open ones go at the handshake timeout (1.5 s), not at the transport's 30 s.
  ASSERT_TRUE(harness.runUntil([&] { return harness.server().stats().handshakes == 0; }));
  EXPECT_GT(harness.server().stats().halfOpenDropped, 0u);
  EXPECT_EQ(harness.server().stats().sessions, 1u);
}

TEST(RateLimits, ARequestOverTheLimitIsAnsweredSoNoClientWaitsForever) {
  ServerSettings settings = RoomHarness::testSettings();
  settings.requestsPerSecond = 1;  // a burst of 2
  settings.floodViolationsPerSecond = 1000;
  RoomHarness harness(settings);
  RoomConnection& a = harness.addClient("a");
  // The lobby join took one token; one more join gets through, the next is over the limit.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(a.sendRaw(JoinRandomRoom{}).ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.eventsOf<RandomJoinFailed>(a).size() >= 2; }));
  harness.settle();
  std::vector<RefusalCode> codes;
  for (const auto& f : harness.eventsOf<RandomJoinFailed>(a)) codes.push_back(f.code);
  EXPECT_EQ(codes, (std::vector<RefusalCode>{RefusalCode::NoOpenRoom, RefusalCode::RateLimited,
                                             RefusalCode::RateLimited}));
  EXPECT_EQ(harness.server().stats().rateRefusals, 2u);
}

TEST(RateLimits, APlayerOverTheRequestLimitStillLeavesItsRoom) {
  ServerSettings settings = RoomHarness::testSettings();
  settings.requestsPerSecond = 1;  // a burst of 2: the lobby join and the room's creation take them
  settings.floodViolationsPerSecond = 1000;
  RoomHarness harness(settings);
  RoomConnection& a = harness.addClient("a");
  ASSERT_TRUE(a.createRoom("only", 8).ok());
  ASSERT_TRUE(harness.runUntil([&] { return a.inRoom(); }));
  ASSERT_TRUE(a.sendRaw(JoinLobby{}).ok());  // over the limit: refused
  ASSERT_TRUE(a.leaveRoom().ok());
  ASSERT_TRUE(harness.runUntil([&] { return a.state() == ConnectionState::JoinedLobby; })) << a.stateName();
  EXPECT_EQ(harness.server().stats().rooms, 0u);
  EXPECT_EQ(harness.server().stats().rateRefusals, 1u) << "the lobby join, not the leave";
}

TEST(RateLimits, APingFloodIsAFloodLikeAnyOther) {
  ServerSettings settings = RoomHarness::testSettings();
  settings.floodViolationsPerSecond = 50;
  RoomHarness harness(settings);
  RoomConnection& pinger = harness.addClient("pinger");
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(pinger.sendRaw(Ping{i}).ok());
  pinger.flush();
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<Disconnected>(pinger); }));
  EXPECT_EQ(harness.eventsOf<Disconnected>(pinger)[0].reason, DisconnectReason::Flood);
  EXPECT_NE(harness.serverLog().find("Ping over the rate limit"), std::string::npos);
}

size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Masters, each within the rate limits, keep filling what their rooms store for late joiners: big
// state records on many objects and buffered calls. The rooms stay within their budget, the rest is
// refused, and what they kept goes when they close.
TEST(StoredState, StaysWithinTheBudgetsAndIsFreedWhenTheRoomsClose) {
  ServerSettings settings = RoomHarness::testSettings();
  settings.floodViolationsPerSecond = 1000;
  settings.callsPerSecond = 1000;
  settings.statesPerSecond = 1000;
  RoomHarness harness(settings);
  constexpr int kMasters = 6;
  std::vector<RoomConnection*> masters;
  for (int m = 0; m < kMasters; ++m) {
    masters.push_back(&harness.addClient("m" + std::to_string(m)));
    harness.fillRoom("fill" + std::to_string(m), {masters.back()});
  }
  const size_t before = residentBytes();
  const std::string blob(250, 'x');
  for (int round = 0; round < 40; ++round) {
    for (RoomConnection* m : masters) {
      auto ids = m->instantiate("VantroVehicles/Heli", {}, {});
      if (!ids.ok()) continue;
      std::vector<WireValue> record(16, WireValue{blob});
      (void)m->writeState(ids.value()[0], record, StreamMode::ReliableChanged);
      for (int c = 0; c < 4; ++c) {
        (void)m->call(ids.value()[0], "Sendname", CallTarget::Others, {blob + std::to_string(c)},
                      {.buffered = true});
      }
      m->flush();
    }
    harness.settle(2);
  }
  harness.settle();
  const ServerStats full = harness.server().stats();
  EXPECT_LE(full.storedBytes, kMasters * settings.maxStoredBytesPerMember);
  EXPECT_GT(full.storedBytes, kMasters * settings.maxStoredBytesPerMember / 2);
  for (RoomConnection* m : masters) {
    bool overBudget = false;
    for (const auto& r : harness.eventsOf<Refused>(*m)) overBudget |= r.code == RefusalCode::OverBudget;
    EXPECT_TRUE(overBudget);
  }
  for (RoomConnection* m : masters) ASSERT_TRUE(m->leaveRoom().ok());
  // The masters spent their request tokens on their objects; their leaves still go through.
  const bool closed = harness.runUntil([&] { return harness.server().stats().rooms == 0; });
  if (!closed) {
    // Say what kept them open: a leave still on its way, a master dropped, a refusal.
    const ServerStats now = harness.server().stats();
    std::string why = "rooms " + std::to_string(now.rooms) + ", sessions " + std::to_string(now.sessions) +
                      ", flood disconnects " + std::to_string(now.floodDisconnects) + ", backlog disconnects " +
                      std::to_string(now.backlogDisconnects) + ", violations " + std::to_string(now.violations);
    for (RoomConnection* m : masters) {
      why += "; " + std::string(m->stateName());
      if (!m->lastProblem().reason.empty()) why += " (" + m->lastProblem().reason + ")";
    }
    FAIL() << "the rooms did not close: " << why;
  }
  EXPECT_EQ(harness.server().stats().storedBytes, 0u);
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator keeps freed memory in quarantine; elsewhere it goes back to the system.
  harness.settle(300);  // the server trims its heap at its next housekeeping
  EXPECT_LT(residentBytes(), before + 4 * 1024 * 1024);
#else
  (void)before;
#endif
}

TEST(Capacity, APlayerBeyondTheCeilingIsToldTheServerIsFull) {
  ServerSettings settings = RoomHarness::testSettings();
  settings.maxPlayers = 2;
  RoomHarness harness(settings);
  harness.addClient("a");
  harness.addClient("b");
  RoomConnection& c = harness.startClient("c");
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<Disconnected>(c); }));
  EXPECT_EQ(harness.eventsOf<Disconnected>(c)[0].reason, DisconnectReason::ServerFull);
  EXPECT_EQ(c.lastProblem().reason, "server full: the server is full (2 players)");
  EXPECT_EQ(harness.server().stats().fullRefusals, 1u);
  EXPECT_EQ(harness.server().stats().sessions, 2u);
}

// Both start at the same moment: both ask to join a room or create their own in the same turn of the
// server. The first creates, the second joins it.
TEST(JoinOrCreate, PlayersWhoStartTogetherShareOneRoom) {
  RoomHarness harness;
  RoomConnection& a = harness.addClient("a");
  RoomConnection& b = harness.addClient("b");
  ASSERT_TRUE(a.joinRandomOrCreateRoom("1111", 8).ok());
  ASSERT_TRUE(b.joinRandomOrCreateRoom("2222", 8).ok());
  a.flush();
  b.flush();
  ASSERT_TRUE(harness.runUntil([&] { return a.inRoom() && b.inRoom(); }));
  EXPECT_EQ(a.roomName(), b.roomName());
  ASSERT_TRUE(harness.runUntil([&] { return a.players().size() == 2 && b.players().size() == 2; }));
  EXPECT_EQ(harness.server().stats().rooms, 1u);
  // The creator hears of its failed random join before its room, as with two separate requests.
  RoomConnection& creator = a.roomName() == "1111" ? a : b;
  RoomConnection& joiner = &creator == &a ? b : a;
  EXPECT_EQ(testing::describeAll(harness.events(creator)),
            (std::vector<std::string>{"connected", "lobby", "random-failed", "joined " + creator.roomName(),
                                      "entered " + std::to_string(joiner.localActor())}));
  EXPECT_FALSE(harness.received<RandomJoinFailed>(joiner));
}

// Many newcomers connect in the same turns of the server while two players in a room call each other:
// the server reads the newcomers' handshakes and the players' calls in one go, and sends what it read
// at the turn's end. Every newcomer gets into a room and every call arrives once, in order.
TEST(ConnectBurst, PlayersInARoomGetEveryCallInOrderWhileNewcomersPourIn) {
  constexpr int kNewcomers = 64;
  constexpr int kCalls = 40;  // within the calls' burst allowance
  ServerSettings settings = RoomHarness::testSettings();
  settings.maxPeersPerAddress = kNewcomers + 8;  // all from 127.0.0.1
  settings.connectsPerSecondPerAddress = 4 * kNewcomers;
  RoomHarness harness(settings);
  RoomConnection& a = harness.addClient("a");
  RoomConnection& b = harness.addClient("b");
  harness.fillRoom("played", {&a, &b});
  auto ids = a.instantiate("VantroVehicles/Car", Vec3{}, Quat{0, 0, 0, 1});
  ASSERT_TRUE(ids.ok()) << ids.error();
  const uint32_t car = ids.value()[0];
  ASSERT_TRUE(harness.runUntil([&] { return b.ownerOf(car) != 0; }));
  harness.clearEvents();

  std::vector<RoomConnection*> newcomers;
  for (int i = 0; i < kNewcomers; ++i) newcomers.push_back(&harness.startClient("n" + std::to_string(i)));
  std::vector<bool> asked(kNewcomers, false);
  int sent = 0;
  const bool done = harness.runUntil([&] {
    if (sent < kCalls) {
      EXPECT_TRUE(a.call(car, "Tick", CallTarget::Others, {int32_t{sent}}).ok());
      ++sent;
    }
    bool allIn = true;
    for (int i = 0; i < kNewcomers; ++i) {
      RoomConnection& n = *newcomers[i];
      if (!asked[i] && n.state() == ConnectionState::JoinedLobby) {
        asked[i] = n.joinRandomOrCreateRoom("burst-" + std::to_string(i), 8).ok();
      }
      allIn = allIn && n.inRoom();
    }
    return allIn && sent == kCalls && harness.eventsOf<CallReceived>(b).size() >= kCalls;
  });
  ASSERT_TRUE(done) << harness.eventsOf<CallReceived>(b).size() << " calls arrived";
  harness.settle();
  std::vector<int32_t> order;
  for (const CallReceived& call : harness.eventsOf<CallReceived>(b)) order.push_back(std::get<int32_t>(call.args.at(0)));
  std::vector<int32_t> expected(kCalls);
  for (int i = 0; i < kCalls; ++i) expected[static_cast<size_t>(i)] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(harness.server().stats().sessions, static_cast<size_t>(kNewcomers + 2));
  EXPECT_EQ(harness.server().stats().violations, 0u);
}

}  // namespace
}  // namespace quelmo::server
