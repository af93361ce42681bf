#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <spdlog/logger.h>

#include "protocol/result.h"
#include "server/room_directory.h"
#include "server/server_settings.h"

namespace quelmo::server {

struct ServerStats {
  size_t sessions = 0;    // connected peers that said hello
  size_t handshakes = 0;  // transport slots taken by connections not yet established
  size_t rooms = 0;
  size_t storedBytes = 0;  // kept by all rooms for late joiners
  uint64_t connects = 0;   // established connections, all told
  uint64_t messagesIn = 0;
  uint64_t packetsOut = 0;    // one per message and recipient
  uint64_t violations = 0;    // messages dropped for breaking a rule
  uint64_t rateRefusals = 0;  // requests answered "rate limited"
  uint64_t floodDisconnects = 0;
  uint64_t backlogDisconnects = 0;
  uint64_t connectsDropped = 0;   // connection attempts over an address's rate, never answered
  uint64_t halfOpenDropped = 0;   // handshakes or silent connections dropped at their timeout
  uint64_t fullRefusals = 0;      // hellos answered "server full"
  uint64_t sessionsReplaced = 0;  // sessions ended by their own client's next Hello
};

// The room service on one ENet host. All of it runs on the thread that calls poll() or run(): tests
// drive a server and its clients from one thread with poll(), the executable calls run().
class Server {
 public:
  // Without a directory the server keeps its own in-memory one; without a log it logs to stderr.
  explicit Server(ServerSettings settings, std::shared_ptr<spdlog::logger> log = nullptr,
                  std::unique_ptr<RoomDirectory> directory = nullptr);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the address and port of the settings; port 0 picks a free one. Returns the bound port.
  protocol::Result<uint16_t> start();
  // One turn of the loop: waits up to timeoutMs for traffic, handles everything that arrived, does the
  // periodic work that is due, and sends what was queued (one flush).
  void poll(uint32_t timeoutMs);
  // Turns the loop until requestStop(), then shuts down.
  void run();
  // Safe from any thread and from a signal handler.
  void requestStop();
  // Tells every peer the server is going and closes the host. run() and the destructor call it.
  void shutdown();

  uint16_t port() const;
  // The port of /status and /metrics (settings.httpPort), 0 without.
  uint16_t httpPort() const;
  // The pages themselves, as of the last tenth of a second; safe from any thread.
  std::string statusJson() const;
  std::string metricsText() const;
  // The room clock every client synchronises to: microseconds since the server was made.
  int64_t nowMicros() const;
  ServerStats stats() const;

  // Test hook: closes the socket at once with no goodbye to anyone, as a process that is killed. Only
  // destruction may follow.
  void abandon();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quelmo::server
