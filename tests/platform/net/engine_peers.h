#pragma once

// Game engines (peers) and a real room service on loopback in one test, all driven from the test's
// thread: each round polls the server once and steps every engine once. The engines are destroyed
// before the server, so their connections close while it still runs.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "server/server.h"

namespace quelmo::testing {

class EnginePeers {
 public:
  static constexpr const char* kAppId = "quelmo-test";
  static constexpr const char* kGameVersion = "1.0";

  // The server logs to `logger`, or nowhere.
  explicit EnginePeers(server::ServerSettings settings, std::shared_ptr<spdlog::logger> logger = nullptr);
  EnginePeers();
  ~EnginePeers();

  server::Server& server() { return *server_; }
  // The server dies as a killed process does (no goodbye); restartServer() starts a fresh one on the
  // same port, as an operator would.
  void killServer() { server_->abandon(); }
  bool restartServer();
  uint16_t port() const { return server_->port(); }
  std::vector<std::unique_ptr<Engine>>& engines() { return engines_; }

  // A new engine on `registry` and `contentDir`, with fresh config and data folders (under the test's
  // folder, named after the engine), its log captured, seeded `seedBase` plus its position, stepping
  // `frameStep` seconds a frame.
  Engine& addEngine(const std::string& name, std::shared_ptr<TypeRegistry> registry,
                    const std::filesystem::path& contentDir, uint64_t seedBase = 1, double frameStep = 1.0 / 60.0);
  // Removes an engine (its connection closes at once, like a process that ends).
  void removeEngine(Engine& engine);

  // Connects an engine's room-service binding as player `player`, waits for the lobby, then creates the
  // room `room` (for 8) if no engine before it joined one through here, else joins it; waits until every
  // engine in it counts them all and the room clock runs. False (with a failure) when that never happens.
  bool joinRoom(Engine& engine, const std::string& player, const std::string& room);

  void round();
  // Rounds until `done` holds; false after `limit` of the wall clock (a hang, not a measurement).
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(8));
  // Rounds enough for anything sent to have arrived everywhere.
  void settle(int rounds = 30);

 private:
  server::ServerSettings settings_;
  std::shared_ptr<spdlog::logger> logger_;
  std::unique_ptr<server::Server> server_;
  std::vector<std::unique_ptr<Engine>> engines_;
  std::vector<Engine*> inRoom_;
};

}  // namespace quelmo::testing
