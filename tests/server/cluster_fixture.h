#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/room_connection.h"
#include "server/cluster_processes.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

// A redis-server of its own and quelmo-server nodes sharing it, as child processes on loopback, with
// clients driven from the test's thread. Heartbeats and counts are fast so the cases stay short.
class ClusterFixture : public ::testing::Test {
 protected:
  static constexpr const char* kAppId = "cluster-test";
  static constexpr const char* kVersion = "1.0";

  void SetUp() override {
    dir_ = freshTestFolder();
    auto started = redis_.start();
    ASSERT_TRUE(started.ok()) << started.error();
  }

  // Settings every node of the cluster gets, as JSON members without the braces.
  std::string sharedSettings() const {
    return "\"redis\": \"" + redis_.address() +
           "\", \"statsIntervalMs\": 50, \"nodeHeartbeatMs\": 200, \"nodeTtlMs\": 700";
  }

  server::NodeProcess& startNode(std::vector<std::string> extraArgs = {}, const std::string& extraSettings = "") {
    const size_t index = nodes_.size();
    const auto config = dir_ / ("node" + std::to_string(index) + ".json");
    std::ofstream(config) << "{" << sharedSettings() << extraSettings << "}";
    std::vector<std::string> args = {"--config", config.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    nodes_.push_back(std::make_unique<server::NodeProcess>());
    auto started = nodes_.back()->start(QUELMO_SERVER_BINARY, args, logOf(index));
    EXPECT_TRUE(started.ok()) << started.error();
    return *nodes_.back();
  }
  std::filesystem::path logOf(size_t node) const { return dir_ / ("node" + std::to_string(node) + ".log"); }
  std::string logText(size_t node) const {
    std::ifstream in(logOf(node));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  struct Client {
    std::unique_ptr<net::RoomConnection> connection = std::make_unique<net::RoomConnection>();
    std::vector<net::RoomEvent> events;
    net::RoomConnection* operator->() { return connection.get(); }
    template <class E>
    std::vector<E> eventsOf() const {
      std::vector<E> out;
      for (const auto& e : events) {
        if (const E* x = std::get_if<E>(&e)) out.push_back(*x);
      }
      return out;
    }
  };

  // Connects a client named `name` to a node and waits until it is in the lobby.
  Client& connect(const std::string& name, const server::NodeProcess& node) {
    clients_.push_back(std::make_unique<Client>());
    Client& c = *clients_.back();
    EXPECT_TRUE(c->setPlayerName(name).ok());
    net::ConnectSettings settings;
    settings.port = node.port();
    settings.appId = kAppId;
    settings.gameVersion = kVersion;
    EXPECT_TRUE(c->connect(settings).ok());
    EXPECT_TRUE(runUntil([&] { return c->state() == net::ConnectionState::JoinedLobby; }))
        << name << " did not get into the lobby";
    return c;
  }

  // Polls every client, recording its events, until `done` holds or `seconds` have passed.
  bool runUntil(const std::function<bool()>& done, double seconds = 8) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      pollClients();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void pollClients() {
    for (auto& c : clients_) {
      c->connection->poll();
      while (auto e = c->connection->nextEvent()) c->events.push_back(std::move(*e));
    }
  }

  static bool lists(net::RoomConnection& c, const std::string& room, int players = -1) {
    for (const auto& r : c.roomList()) {
      if (r.name == room && (players < 0 || r.players == players)) return true;
    }
    return false;
  }

  std::filesystem::path dir_;
  server::RedisProcess redis_;
  std::vector<std::unique_ptr<server::NodeProcess>> nodes_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace quelmo::testing
