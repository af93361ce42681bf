#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "protocol/result.h"
#include "server/server.h"

namespace quelmo::server {

// The room service inside the game's own process, for play without a configured server: it listens on
// a free loopback port and runs its loop on a thread of its own until destroyed.
class EmbeddedServer {
 public:
  // Starts listening on 127.0.0.1 (the settings' address and port are replaced) and starts the loop.
  static protocol::Result<std::unique_ptr<EmbeddedServer>> start(
      ServerSettings settings, std::shared_ptr<spdlog::logger> log = nullptr);
  ~EmbeddedServer();  // stops the loop, says goodbye to the peers and joins the thread

  uint16_t port() const { return port_; }

 private:
  EmbeddedServer() = default;
  std::unique_ptr<Server> server_;
  std::thread loop_;
  uint16_t port_ = 0;
};

}  // namespace quelmo::server
