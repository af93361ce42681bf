/*
 * Runs a real room service and several engines from one thread, so traffic moves only while
 * round() is called. Waiting is a loop of rounds that ends on a condition or a wall-clock limit,
 * and joining a room is built on that loop. The list of joined engines decides whether the next
 * one creates or joins the room and how many players all of them must count. It holds plain
 * pointers into the owned engines, so removing an engine or restarting the server has to update it
 * too.
 */
#include "tests/platform/net/engine_peers.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>

#include "platform/net/net_system.h"
#include "tests/platform/net/room_harness.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

EnginePeers::EnginePeers(server::ServerSettings settings, std::shared_ptr<spdlog::logger> logger) {
  if (!logger) {
    logger =
        std::make_shared<spdlog::logger>("room-service", std::make_shared<spdlog::sinks::null_sink_mt>());
  }
  // Both are kept for restartServer(), and the logger is copied before the move below empties the
  // local one.
  settings_ = settings;
  logger_ = logger;
  server_ = std::make_unique<server::Server>(settings, std::move(logger));
  auto started = server_->start();
  if (!started.ok()) ADD_FAILURE() << started.error();
}

bool EnginePeers::restartServer() {
  server::ServerSettings settings = settings_;
  settings.port = server_->port();
  // The assignment destroys the old server before start() runs, so the port is read from it first,
  // above.
  server_ = std::make_unique<server::Server>(settings, logger_);
  auto started = server_->start();
  if (!started.ok()) ADD_FAILURE() << started.error();
  // The fresh server knows no rooms, so the next joinRoom() must create one.
  inRoom_.clear();
  return started.ok();
}

EnginePeers::EnginePeers() : EnginePeers(RoomHarness::testSettings()) {}

EnginePeers::~EnginePeers() {
  engines_.clear();
  server_.reset();
}

Engine& EnginePeers::addEngine(const std::string& name, std::shared_ptr<TypeRegistry> registry,
                               const std::filesystem::path& contentDir, uint64_t seedBase, double frameStep) {
  EngineConfig c;
  c.name = name;
  c.registry = std::move(registry);
  c.seed = seedBase + engines_.size();
  c.captureLog = true;
  c.frameStep = frameStep;
  c.contentDir = contentDir;
  c.configDir = freshTestFolder() / name;
  c.dataDir = c.configDir / "data";
  return *engines_.emplace_back(std::make_unique<Engine>(c));
}

void EnginePeers::removeEngine(Engine& engine) {
  // Forgotten before it is destroyed, or joinRoom() would follow a dangling pointer.
  std::erase(inRoom_, &engine);
  std::erase_if(engines_, [&](const auto& e) { return e.get() == &engine; });
}

bool EnginePeers::joinRoom(Engine& engine, const std::string& player, const std::string& room) {
  auto& net = net::netOf(engine);
  EXPECT_TRUE(net.setPlayerName(player));
  EXPECT_TRUE(net.connectToMaster("127.0.0.1", port(), kAppId, kGameVersion));
  if (!runUntil([&] { return net.connectionState() == net::ConnectionState::JoinedLobby; })) {
    ADD_FAILURE() << player << " never reached the lobby: " << net.connectionStateName();
    return false;
  }
  EXPECT_TRUE(inRoom_.empty() ? net.createRoom(room, 8) : net.joinRoom(room));
  inRoom_.push_back(&engine);
  const bool in = runUntil([&] {
    // The newcomer is already in the list: when a second engine joins, both must count 2.
    for (Engine* p : inRoom_) {
      if (net::netOf(*p).playerCountInRoom() != static_cast<int>(inRoom_.size())) return false;
    }
    return net.inRoom() && net.time() > 0;
  });
  if (!in) ADD_FAILURE() << player << " did not get into the room " << room;
  return in;
}

void EnginePeers::round() {
  server_->poll(1);
  for (auto& e : engines_) e->step();
}

bool EnginePeers::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    round();
  }
  return true;
}

void EnginePeers::settle(int rounds) {
  for (int i = 0; i < rounds; ++i) round();
}

}  // namespace quelmo::testing
