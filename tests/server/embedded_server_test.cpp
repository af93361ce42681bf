/*
 * Starts an embedded server inside the test process, polls one client until it is in the lobby,
 * then destroys the server and checks that the client ends up disconnected with the shutdown given
 * as the reason.
 */
#include "server/embedded_server.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/net/room_connection.h"

namespace quelmo::server {
namespace {

TEST(EmbeddedServer, ServesOnAFreeLoopbackPortFromItsOwnThread) {
  ServerSettings settings;
  settings.port = 5055;  // replaced: the embedded service always picks a free port
  auto embedded = EmbeddedServer::start(settings);
  ASSERT_TRUE(embedded.ok()) << embedded.error();
  EXPECT_NE(embedded.value()->port(), 0);
  net::RoomConnection client;
  ASSERT_TRUE(client.connect({"127.0.0.1", embedded.value()->port(), "quelmo", "1.0"}).ok());
  // One deadline covers both polling loops, so time spent reaching the lobby comes off the five
  // seconds left for the disconnect.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (client.state() != net::ConnectionState::JoinedLobby && std::chrono::steady_clock::now() < deadline) {
    client.poll();
  }
  EXPECT_EQ(client.state(), net::ConnectionState::JoinedLobby);
  embedded.value().reset();  // stops the service: the client hears it went
  while (client.state() != net::ConnectionState::Disconnected &&
         std::chrono::steady_clock::now() < deadline) {
    client.poll();
  }
  EXPECT_EQ(client.state(), net::ConnectionState::Disconnected);
  bool toldWhy = false;
  // Other event kinds are drained and ignored while looking for the reason.
  while (auto event = client.nextEvent()) {
    if (auto* gone = std::get_if<net::Disconnected>(&*event))
      toldWhy = gone->reason == protocol::DisconnectReason::ServerShutdown;
  }
  EXPECT_TRUE(toldWhy);
}

}  // namespace
}  // namespace quelmo::server
