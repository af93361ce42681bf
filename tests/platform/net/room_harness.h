#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/logger.h>

#include "platform/net/room_connection.h"
#include "server/server.h"

namespace quelmo::testing {

// A real room service on a loopback port and clients of it, all driven from the test's thread. Every
// client's events are recorded in order as they come out of nextEvent().
class RoomHarness {
 public:
  static constexpr const char* kAppId = "quelmo-test";
  static constexpr const char* kGameVersion = "1.0";

  // Settings tuned for tests: counts published every 20 ms. Tests change what they need before start.
  static server::ServerSettings testSettings();

  explicit RoomHarness(server::ServerSettings settings = testSettings());
  ~RoomHarness();

  server::Server& server() { return *server_; }
  // Connects a new client (joining the lobby) and waits until it is in the lobby.
  net::RoomConnection& addClient(const std::string& name, const std::string& gameVersion = kGameVersion);
  // Connects without waiting.
  net::RoomConnection& startClient(const std::string& name, const std::string& gameVersion = kGameVersion);

  // A frozen client is not polled at all, like a peer whose process hangs.
  void setFrozen(const net::RoomConnection& client, bool frozen);
  // Destroys a client (its recorded events go with it), like a game that quits.
  void removeClient(const net::RoomConnection& client);
  // While frozen the server is not polled: it answers nothing, as when its machine stalls.
  void setServerFrozen(bool frozen) { serverFrozen_ = frozen; }
  // The settings clients of this harness connect with, after adjustSettings.
  net::ConnectSettings connectSettings() const;
  std::function<void(net::ConnectSettings&)> adjustSettings;

  // Time for the clients as the test steps it: every client started after useSteppedClock() reads
  // `steppedMicros`, which each round moves on by `stepMicros`.
  void useSteppedClock(int64_t stepMicros) { stepMicros_ = stepMicros; }
  int64_t steppedMicros = 1'000'000;

  // Polls the server and every client, recording events, until `done` holds or `limit` has passed.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // A few rounds, for traffic that should have arrived if it was going to.
  void settle(int rounds = 30);

  // Recorded events of a client; clear() forgets them.
  std::vector<net::RoomEvent>& events(const net::RoomConnection& client);
  void clearEvents();
  template <class E>
  std::vector<E> eventsOf(const net::RoomConnection& client) {
    std::vector<E> out;
    for (const auto& e : events(client)) {
      if (const E* x = std::get_if<E>(&e)) out.push_back(*x);
    }
    return out;
  }
  template <class E>
  bool received(const net::RoomConnection& client) {
    return !eventsOf<E>(client).empty();
  }

  // Creates a room with the first client and joins the rest by name, waiting for all of it.
  void fillRoom(const std::string& room, const std::vector<net::RoomConnection*>& clients,
                uint8_t maxPlayers = 8);

  std::string serverLog() const { return log_.str(); }

 private:
  void round();

  bool serverFrozen_ = false;
  int64_t stepMicros_ = 0;
  std::ostringstream log_;
  std::shared_ptr<spdlog::logger> logger_;
  std::unique_ptr<server::Server> server_;
  struct Client {
    std::unique_ptr<net::RoomConnection> connection;
    std::vector<net::RoomEvent> events;
    bool frozen = false;
  };
  std::vector<Client> clients_;
};

// A short description of an event, for readable failure messages and order checks.
std::string describe(const net::RoomEvent& event);
std::vector<std::string> describeAll(const std::vector<net::RoomEvent>& events);

}  // namespace quelmo::testing
