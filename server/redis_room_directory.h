#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <spdlog/logger.h>

#include "protocol/result.h"
#include "server/room_directory.h"

struct redisContext;

namespace quelmo::server {

struct RedisDirectorySettings {
  std::string host = "127.0.0.1";
  uint16_t port = 6379;
  std::string node;  // this node's public address, "HOST:PORT": its id in the directory
  size_t maxRooms = 10000;
  uint32_t heartbeatMs = 1000;    // how often the node says it is alive
  uint32_t nodeTtlMs = 3000;      // a node silent for this long is dead and its rooms go
  uint32_t reservationMs = 8000;  // a seat held for a player sent to another node
  uint32_t refreshMs = 500;       // how old the lobby lists and counts may get
  uint32_t commandTimeoutMs = 1000;
};

// The room directory of several nodes, kept in Redis. Each room is listed with its node, application id,
// game version, members, seats held for players on their way, capacity and whether it is open; seats
// are taken and given back by Lua scripts, so a choice and its seat are one atomic step whichever node
// asks. Each node renews a key with a time to live; any node's heartbeat removes the rooms of nodes
// whose key has expired, and a node that finds its own key gone (Redis restarted, or the node stalled
// past the time to live) lists its rooms again.
//
// Redis is only ever called from a worker thread of the directory's own: the loop thread queues seat
// requests and releases and reads lists and counts from a cache the worker refreshes.
class RedisRoomDirectory final : public RoomDirectory {
 public:
  RedisRoomDirectory(RedisDirectorySettings settings, std::shared_ptr<spdlog::logger> log);
  ~RedisRoomDirectory() override;  // takes this node's rooms out of the directory, then stops
  RedisRoomDirectory(const RedisRoomDirectory&) = delete;
  RedisRoomDirectory& operator=(const RedisRoomDirectory&) = delete;

  // Connects, clears what an earlier run of this node left listed, registers the node and starts the
  // worker. Fails, saying why, when Redis cannot be reached.
  protocol::Status start();

  void takeSeat(const LobbyKey& lobby, const SeatRequest& request, SeatDone done) override;
  void releaseSeat(const LobbyKey& lobby, std::string_view name) override;
  void setOpen(const LobbyKey& lobby, std::string_view name, bool open) override;
  void runCompletions() override;
  std::vector<DirectoryRoom> listRooms(const LobbyKey& lobby, size_t limit) const override;
  LobbyCounts lobbyCounts(const LobbyKey& lobby) const override;
  void setConnectedPlayers(size_t count) override { connected_.store(count, std::memory_order_relaxed); }
  size_t playersOnService() const override;
  const std::string& node() const override { return settings_.node; }

  // Whether the last call to Redis worked.
  bool reachable() const { return reachable_.load(std::memory_order_relaxed); }

 private:
  struct Job {
    enum class Kind { Seat, Release, SetOpen } kind = Kind::Seat;
    LobbyKey lobby;
    SeatRequest request;
    SeatDone done;
    bool open = true;
  };
  struct Listing {
    std::vector<DirectoryRoom> rooms;
    LobbyCounts counts;
  };
  // A room of this node as the node knows it, to list it again after Redis lost it.
  struct OwnRoom {
    LobbyKey lobby;
    std::string name;
    int members = 0;
    int maxPlayers = 0;
    bool open = true;
  };
  struct Reply;

  void work();
  bool ensureConnected();
  Reply command(const std::vector<std::string>& words);
  Reply eval(const char* script, const std::vector<std::string>& args);
  void runJob(Job& job);
  SeatGrant seat(const LobbyKey& lobby, const SeatRequest& request);
  void heartbeat();
  void republish();
  void refreshListings();
  Listing* cached(const LobbyKey& lobby) const;

  RedisDirectorySettings settings_;
  std::shared_ptr<spdlog::logger> log_;
  redisContext* context_ = nullptr;  // the worker's only
  std::thread worker_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> reachable_{false};
  std::atomic<size_t> connected_{0};
  std::atomic<size_t> othersPlayers_{0};

  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::deque<Job> jobs_;
  std::mutex completionsMutex_;
  std::deque<std::pair<SeatDone, SeatGrant>> completions_;

  // Lists and counts of the lobbies this node was asked about, by lobby id.
  mutable std::mutex cacheMutex_;
  mutable std::unordered_map<std::string, Listing> cache_;

  // Worker only.
  std::map<std::string, OwnRoom> own_;  // by lobby id + '\n' + name
  std::unordered_map<const char*, std::string> scriptDigests_;  // by script text, as Redis knows them
  uint64_t nextToken_ = 0;
  int64_t lastConnectAttempt_ = 0;
  bool wasReachable_ = false;
};

}  // namespace quelmo::server
