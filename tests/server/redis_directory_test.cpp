// The Redis room directory on its own, against a redis-server of the test's: which room a random join
// takes as rooms fill, empty, close and reopen, and as seats held for another node's players expire.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "server/cluster_processes.h"
#include "server/redis_room_directory.h"

namespace quelmo::server {
namespace {

using protocol::JoinRequest;
using Outcome = SeatGrant::Outcome;

class RedisDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = redis_.start();
    ASSERT_TRUE(started.ok()) << started.error();
  }

  std::unique_ptr<RedisRoomDirectory> node(const std::string& address, uint32_t reservationMs = 8000) {
    RedisDirectorySettings settings;
    settings.port = redis_.port();
    settings.node = address;
    settings.reservationMs = reservationMs;
    auto directory = std::make_unique<RedisRoomDirectory>(
        settings, std::make_shared<spdlog::logger>("directory", std::make_shared<spdlog::sinks::null_sink_mt>()));
    auto started = directory->start();
    EXPECT_TRUE(started.ok()) << started.error();
    return directory;
  }

  // Asks for a seat and waits for the answer.
  static SeatGrant seat(RedisRoomDirectory& d, JoinRequest kind, const std::string& room = "", int maxPlayers = 2,
                        uint64_t reservation = 0, const LobbyKey& lobby = lobby_) {
    std::optional<SeatGrant> got;
    d.takeSeat(lobby, SeatRequest{kind, room, maxPlayers, reservation}, [&](SeatGrant g) { got = std::move(g); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!got && std::chrono::steady_clock::now() < deadline) {
      d.runCompletions();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got.value_or(SeatGrant{Outcome::Unavailable, "no answer", {}, 0});
  }

  // The room a random join lands in, or "" when there is none.
  static std::string randomJoin(RedisRoomDirectory& d) {
    const SeatGrant g = seat(d, JoinRequest::Random);
    EXPECT_TRUE(g.outcome == Outcome::Joined || g.outcome == Outcome::NoOpenRoom) << g.room;
    return g.outcome == Outcome::Joined ? g.room : "";
  }

  RedisProcess redis_;
  static inline const LobbyKey lobby_{"directory-test", "1.0"};
};

TEST_F(RedisDirectoryTest, ARandomJoinTakesTheOldestRoomWithASeatAsRoomsFillEmptyCloseAndReopen) {
  auto a = node("127.0.0.1:7001");
  for (const char* room : {"first", "second", "third"}) {
    ASSERT_EQ(seat(*a, JoinRequest::Create, room).outcome, Outcome::Created) << room;
  }
  // Each room has one seat left: they fill in the order they were made.
  EXPECT_EQ(randomJoin(*a), "first");
  EXPECT_EQ(randomJoin(*a), "second");
  EXPECT_EQ(randomJoin(*a), "third");
  EXPECT_EQ(randomJoin(*a), "");

  // A player leaving the second room frees its seat, and only that one.
  a->releaseSeat(lobby_, "second");
  EXPECT_EQ(randomJoin(*a), "second");
  EXPECT_EQ(randomJoin(*a), "");

  // A closed room keeps its free seat to itself until it opens again.
  a->setOpen(lobby_, "first", false);
  a->releaseSeat(lobby_, "first");
  EXPECT_EQ(randomJoin(*a), "");
  EXPECT_EQ(seat(*a, JoinRequest::ByName, "first").outcome, Outcome::Closed);
  a->setOpen(lobby_, "first", true);
  EXPECT_EQ(randomJoin(*a), "first");

  // A room whose last player left is gone; a random join that finds no seat may make one.
  a->releaseSeat(lobby_, "third");
  a->releaseSeat(lobby_, "third");
  EXPECT_EQ(seat(*a, JoinRequest::ByName, "third").outcome, Outcome::NotFound);
  const SeatGrant made = seat(*a, JoinRequest::RandomOrCreate, "fourth");
  EXPECT_EQ(made.outcome, Outcome::Created);
  EXPECT_EQ(made.room, "fourth");
  EXPECT_EQ(randomJoin(*a), "fourth");
}

TEST_F(RedisDirectoryTest, ASeatHeldForAnotherNodesPlayerIsFreedWhenItExpiresOrClaimed) {
  auto a = node("127.0.0.1:7001");
  auto b = node("127.0.0.1:7002", 2000);
  ASSERT_EQ(seat(*a, JoinRequest::Create, "held", 3).outcome, Outcome::Created);
  // Through the other node, a random join holds a seat on the room's node for its player.
  const SeatGrant held = seat(*b, JoinRequest::Random);
  ASSERT_EQ(held.outcome, Outcome::Joined);
  EXPECT_EQ(held.node, "127.0.0.1:7001");
  EXPECT_NE(held.reservation, 0u);
  const SeatGrant second = seat(*b, JoinRequest::Random);
  ASSERT_EQ(second.outcome, Outcome::Joined);
  EXPECT_EQ(randomJoin(*b), "") << "two seats held and one taken fill a room of three";
  // The first player arrives and claims its seat; the second never does, and its seat comes back.
  EXPECT_EQ(seat(*a, JoinRequest::ByName, "held", 3, held.reservation).outcome, Outcome::Joined);
  EXPECT_EQ(randomJoin(*a), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(randomJoin(*a), "held");
  EXPECT_EQ(randomJoin(*a), "");
}

TEST_F(RedisDirectoryTest, ARandomJoinFindsTheOneFreeSeatBehindHundredsOfFullRooms) {
  auto a = node("127.0.0.1:7001");
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(seat(*a, JoinRequest::Create, "solo" + std::to_string(i), 1).outcome, Outcome::Created);
  }
  EXPECT_EQ(randomJoin(*a), "");
  a->releaseSeat(lobby_, "solo150");
  ASSERT_EQ(seat(*a, JoinRequest::Create, "pair", 2).outcome, Outcome::Created);
  EXPECT_EQ(randomJoin(*a), "pair");
  EXPECT_EQ(randomJoin(*a), "");
  // Rooms of another lobby are never offered.
  a->releaseSeat(lobby_, "pair");
  EXPECT_EQ(seat(*a, JoinRequest::Random, "", 2, 0, LobbyKey{"directory-test", "2.0"}).outcome, Outcome::NoOpenRoom);
  EXPECT_EQ(randomJoin(*a), "pair");
}

}  // namespace
}  // namespace quelmo::server
