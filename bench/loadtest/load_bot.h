#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/room_connection.h"

namespace quelmo::loadtest {

int64_t steadyMicros();

// The loopback address a bot sends from: 8 bots share one (127.1.x.y for room bots, 127.2.x.y for the
// connect burst), as players behind one router do, within the service's limit of slots per address.
std::string sourceAddress(int network, int bot);

// A call's relay latency (sender's call to receiver's event), with the time it arrived and the room.
struct LatencySample {
  int64_t at = 0;
  int64_t micros = 0;
  int room = 0;
};

// What a BotDriver steps: a bot with a socket to wait on and wakes of its own.
class DrivenBot {
 public:
  virtual ~DrivenBot() = default;
  virtual protocol::Status connect() = 0;
  // Polls, reacts, sends what is due. Latencies of received calls go to `latencies`.
  virtual void step(int64_t now, std::vector<LatencySample>& latencies) = 0;
  // When step() next has something to do besides reading what arrives (its socket turning readable).
  virtual int64_t nextWake(int64_t now) = 0;
  // The connection's socket (-1 when there is none); see net::RoomConnection::socketHandle.
  virtual int socket() const = 0;
  // In its room: its socket is not remade any more (joins sent on to another node happen before).
  virtual bool settled() const = 0;
};

// What every bot of one run shares. Written by the main thread (phases) and by the bots (send times).
struct LoadRun {
  int rooms = 0;
  int players = 0;
  int seconds = 0;
  int maxCalls = 0;  // per bot: seconds plus a margin
  std::string host;
  uint16_t port = 0;
  // With several nodes: a room's first bot connects to node (room % N), the others to the nodes after
  // it in turn, so most joins go through a node that sends them on to the room's.
  std::vector<uint16_t> nodePorts;
  std::unique_ptr<std::atomic<bool>[]> roomCreated;
  std::unique_ptr<std::atomic<int64_t>[]> sendTimes;  // [bot * maxCalls + seq], steady microseconds
  std::atomic<int> ready{0};
  std::atomic<int64_t> measureStart{0};  // 0 until every bot is ready
  std::atomic<bool> sendingOver{false};
  std::atomic<bool> stop{false};
  std::atomic<int> newcomersSettled{0};  // connect-burst newcomers in a room, or out for good
};

// One player: joins its room (its first bot creates it), owns one object, streams its state 10 times a
// second and sends one reliable call a second to the others, which record what they receive.
class LoadBot final : public DrivenBot {
 public:
  LoadBot(int id, LoadRun& run);
  protocol::Status connect() override;
  void step(int64_t now, std::vector<LatencySample>& latencies) override;
  // The next stream tick or call, or a short while on while it is still on its way into its room.
  int64_t nextWake(int64_t now) override;
  int socket() const override { return connection_.socketHandle(); }
  bool settled() const override { return connection_.inRoom(); }

  int callsSent() const { return callsSent_; }
  int64_t uniqueReceived() const { return unique_; }
  int64_t duplicates() const { return duplicates_; }
  bool failed() const { return failed_; }
  bool refusedFull() const { return full_; }
  // How it lost its connection, and in which state, for the summary; empty while connected.
  const std::string& lost() const { return lost_; }

 private:
  int id_;
  int room_;
  int index_;
  LoadRun& run_;
  std::string roomName_;
  net::RoomConnection connection_;
  bool requested_ = false;
  bool ready_ = false;
  bool failed_ = false;
  bool full_ = false;
  std::string lost_;
  net::ConnectionState stateBefore_ = net::ConnectionState::Disconnected;
  uint32_t view_ = 0;
  int othersSeen_ = 0;
  int callsSent_ = 0;
  int64_t callDue(int64_t start) const;
  int64_t unique_ = 0;
  int64_t duplicates_ = 0;
  std::vector<uint8_t> seen_;  // [sender index * maxCalls + seq]: times received
};

// One of a burst of newcomers: connects, and joins a room or makes one as the game does. Once in a room
// or out for good it counts itself in the run's newcomersSettled.
class BurstBot final : public DrivenBot {
 public:
  BurstBot(int id, LoadRun& run);
  protocol::Status connect() override;
  // It receives no calls: `latencies` stays as it is.
  void step(int64_t now, std::vector<LatencySample>& latencies) override;
  // A short while on until it is in its room, then only for the transport's resends and pings.
  int64_t nextWake(int64_t now) override;
  int socket() const override { return connection_.socketHandle(); }
  bool settled() const override { return connection_.inRoom(); }
  bool inRoom() const { return connection_.inRoom(); }
  bool failed() const { return failed_; }
  bool refusedFull() const { return full_; }
  // Why it is out, for the summary: the reason it was disconnected, or where it stands.
  std::string outcome() const;

 private:
  int id_;
  LoadRun& run_;
  protocol::DisconnectReason reason_ = protocol::DisconnectReason::None;
  net::RoomConnection connection_;
  bool requested_ = false;
  bool failed_ = false;
  bool full_ = false;
  bool counted_ = false;
};

}  // namespace quelmo::loadtest
