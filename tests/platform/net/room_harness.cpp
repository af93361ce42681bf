/*
 * Runs a room server and its clients together for tests, moving traffic only when a test asks for
 * it. Control goes through runUntil() and settle(), which repeat round(): it polls the server,
 * then the clients that are not frozen, and moves what they report into a list per client. Tests
 * read those lists through events() or turn them into text with describe(). Server and clients are
 * polled nowhere else here, so a test that sends something must run rounds before it looks for the
 * result.
 */
#include "tests/platform/net/room_harness.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <chrono>

namespace quelmo::testing {

server::ServerSettings RoomHarness::testSettings() {
  server::ServerSettings settings;
  // Port 0 asks the system for a free port, so harnesses running side by side do not collide.
  // Clients learn the real number from server_->port() in connectSettings().
  settings.port = 0;
  settings.statsIntervalMs = 20;
  return settings;
}

RoomHarness::RoomHarness(server::ServerSettings settings) {
  // The sink keeps a reference to log_, which serverLog() reads. log_ is declared before the
  // logger and the server and so outlives both.
  logger_ = std::make_shared<spdlog::logger>("room-service",
                                             std::make_shared<spdlog::sinks::ostream_sink_mt>(log_));
  logger_->set_level(spdlog::level::info);
  server_ = std::make_unique<server::Server>(settings, logger_);
  auto started = server_->start();
  // A constructor cannot use the ASSERT macros, because they return. The failure is recorded and
  // the test body still runs.
  if (!started.ok()) ADD_FAILURE() << started.error();
}

RoomHarness::~RoomHarness() {
  // Clients go first, so each connection is torn down while the server it talks to still exists.
  clients_.clear();
  server_.reset();
}

net::RoomConnection& RoomHarness::startClient(const std::string& name, const std::string& gameVersion) {
  // This reference holds only until clients_ grows again. The connection itself sits on the heap,
  // so the reference handed to the test stays good until the client is removed.
  Client& client = clients_.emplace_back();
  client.connection = std::make_unique<net::RoomConnection>();
  // Set before connect(), so the connection runs on the stepped clock from its first moment.
  // Clients started before useSteppedClock() keep their own clock.
  if (stepMicros_ > 0) client.connection->setClock([this] { return steppedMicros; });
  EXPECT_TRUE(client.connection->setPlayerName(name).ok());
  net::ConnectSettings settings = connectSettings();
  // Written after adjustSettings has run inside connectSettings(), so the version passed as an
  // argument wins over one set there.
  settings.gameVersion = gameVersion;
  auto connected = client.connection->connect(settings);
  EXPECT_TRUE(connected.ok()) << connected.error();
  return *client.connection;
}

net::RoomConnection& RoomHarness::addClient(const std::string& name, const std::string& gameVersion) {
  net::RoomConnection& c = startClient(name, gameVersion);
  // A timeout only records a failure, with the state the client got stuck in; the client is
  // returned all the same.
  EXPECT_TRUE(runUntil([&] { return c.state() == net::ConnectionState::JoinedLobby; }))
      << name << " is " << c.stateName();
  return c;
}

net::ConnectSettings RoomHarness::connectSettings() const {
  net::ConnectSettings settings;
  settings.host = "127.0.0.1";
  settings.port = server_->port();
  settings.appId = kAppId;
  settings.gameVersion = kGameVersion;
  // Runs last, so a test can replace any of the values above, the host and port included.
  if (adjustSettings) adjustSettings(settings);
  return settings;
}

void RoomHarness::removeClient(const net::RoomConnection& client) {
  // Clients are matched by address, and the caller's reference dangles once its entry is erased.
  std::erase_if(clients_, [&](const Client& c) { return c.connection.get() == &client; });
}

void RoomHarness::round() {
  // Time moves before anyone is polled, so all stepped clients see the same moment within a round.
  // With a step of 20,000, fifty rounds make one second.
  steppedMicros += stepMicros_;
  if (!serverFrozen_) server_->poll(1);
  for (Client& c : clients_) {
    // Skipping the whole body also leaves events already waiting inside the connection until the
    // client is thawed.
    if (c.frozen) continue;
    c.connection->poll();
    while (auto event = c.connection->nextEvent()) c.events.push_back(std::move(*event));
  }
}

bool RoomHarness::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the first round and again before each deadline check. A
  // condition that already holds costs no round, and one met by the last round counts even if the
  // limit has just passed. The limit is real time, whatever the stepped clock says.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    round();
  }
  return true;
}

void RoomHarness::settle(int rounds) {
  for (int i = 0; i < rounds; ++i) round();
}

// The list lives inside the Client entry, so the returned reference must not be kept across adding
// or removing clients.
std::vector<net::RoomEvent>& RoomHarness::events(const net::RoomConnection& client) {
  for (Client& c : clients_) {
    if (c.connection.get() == &client) return c.events;
  }
  static std::vector<net::RoomEvent> none;
  ADD_FAILURE() << "not a client of this harness";
  return none;
}

void RoomHarness::setFrozen(const net::RoomConnection& client, bool frozen) {
  for (Client& c : clients_) {
    if (c.connection.get() == &client) c.frozen = frozen;
  }
}

void RoomHarness::clearEvents() {
  for (Client& c : clients_) c.events.clear();
}

void RoomHarness::fillRoom(const std::string& room, const std::vector<net::RoomConnection*>& clients,
                           uint8_t maxPlayers) {
  // The list must not be empty. Clients enter one at a time, each waiting for the one before, so
  // they get in in list order. A failed ASSERT leaves only this function, not the calling test.
  ASSERT_TRUE(clients.front()->createRoom(room, maxPlayers).ok());
  ASSERT_TRUE(runUntil([&] { return clients.front()->inRoom(); }));
  for (size_t i = 1; i < clients.size(); ++i) {
    ASSERT_TRUE(clients[i]->joinRoom(room).ok());
    ASSERT_TRUE(runUntil([&] { return clients[i]->inRoom(); })) << "client " << i << " did not get in";
  }
  // Everyone has seen everyone enter.
  ASSERT_TRUE(runUntil([&] {
    // A client counts itself among its players: with three clients, each must list three.
    for (auto* c : clients) {
      if (c->players().size() != clients.size()) return false;
    }
    return true;
  }));
}

std::string describe(const net::RoomEvent& event) {
  using namespace net;
  // The branch is chosen at compile time for each event type, so a branch may use fields that only
  // its type has. PlayerEntered with actor 2 gives "entered 2".
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ConnectedToMaster>)
          return "connected";
        else if constexpr (std::is_same_v<E, LobbyJoined>)
          return "lobby";
        else if constexpr (std::is_same_v<E, RandomJoinFailed>)
          return "random-failed";
        else if constexpr (std::is_same_v<E, JoinFailed>)
          return "join-failed " + std::string(protocol::refusalCodeName(e.code));
        else if constexpr (std::is_same_v<E, RoomJoined>)
          return "joined " + e.roomName;
        else if constexpr (std::is_same_v<E, RoomLeft>)
          return "left";
        else if constexpr (std::is_same_v<E, Disconnected>)
          return "disconnected " + std::string(protocol::disconnectReasonName(e.reason));
        else if constexpr (std::is_same_v<E, PlayerEntered>)
          return "entered " + std::to_string(e.actor);
        else if constexpr (std::is_same_v<E, PlayerLeft>)
          return "player-left " + std::to_string(e.actor);
        else if constexpr (std::is_same_v<E, MasterSwitched>)
          return "master " + std::to_string(e.masterActor);
        else if constexpr (std::is_same_v<E, PlayerRenamed>)
          return "renamed " + std::to_string(e.actor) + " " + e.name;
        else if constexpr (std::is_same_v<E, ObjectInstantiated>)
          return "instantiate " + std::to_string(e.viewIds.front());
        else if constexpr (std::is_same_v<E, ObjectDestroyed>)
          return "destroy " + std::to_string(e.viewId);
        else if constexpr (std::is_same_v<E, CallReceived>)
          return "call " + e.operation + " " + std::to_string(e.viewId);
        else if constexpr (std::is_same_v<E, StateReceived>)
          return "state " + std::to_string(e.viewId);
        else if constexpr (std::is_same_v<E, Refused>)
          return "refused " + std::string(protocol::refusalCodeName(e.code));
      },
      event);
}

// Keeps the order of the events, so a test can compare a whole sequence with a list of strings.
std::vector<std::string> describeAll(const std::vector<net::RoomEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(describe(e));
  return out;
}

}  // namespace quelmo::testing
