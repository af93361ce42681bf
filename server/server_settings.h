#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/datagram_faults.h"
#include "protocol/result.h"

namespace quelmo::server {

// Everything the room service can be told, with the defaults it runs with. Rates are per second per
// peer, with a burst of twice the rate.
struct ServerSettings {
  std::string bindAddress = "127.0.0.1";
  uint16_t port = 5055;             // 0: pick a free port (Server::port() tells which)
  std::vector<std::string> appIds;  // accepted application ids; empty accepts any

  size_t maxPeers = 4000;          // transport slots, handshakes included; ENet's own ceiling is 4095
  size_t maxPlayers = 2250;        // greeted players served; beyond it a Hello is answered "server full"
  size_t maxPeersPerAddress = 16;  // transport slots one IP address may hold at once
  double connectsPerSecondPerAddress = 8;  // new connection attempts of one IP address
  uint32_t admissionsPerTurn = 32;         // hellos and joins handled in one loop turn; the rest wait a turn
  size_t maxMessageBytes = 4096;           // per packet from a client; also ENet's per-packet limit
  size_t maxWaitingBytes = 256 * 1024;     // ENet's per-peer buffer of undelivered incoming data
  size_t maxBacklogPackets = 4096;         // a peer with more packets queued or unacknowledged is dropped
  size_t socketBufferBytes = 8 * 1024 * 1024;  // the UDP socket's kernel buffers, each way

  size_t maxRooms = 10000;  // on the whole service
  uint8_t maxPlayersPerRoom = 16;
  size_t maxObjectsPerMember = 256;
  size_t maxObjectsPerRoom = 2048;
  size_t maxBufferedCallsPerRoom = 512;
  uint32_t viewBlockSize = 1000;
  uint32_t maxViewBlocksPerMember = 64;
  // Bytes a room keeps for late joiners (instantiates, last states, buffered calls), in all and of what
  // one member sent; what would pass either is refused with RefusalCode::OverBudget.
  size_t maxStoredBytesPerRoom = 256 * 1024;
  size_t maxStoredBytesPerMember = 64 * 1024;

  double callsPerSecond = 30;
  double statesPerSecond = 30;    // state batches (one per send tick)
  double requestsPerSecond = 20;  // everything else but pings
  double pingsPerSecond = 10;
  uint32_t floodViolationsPerSecond = 100;  // violations in one second that disconnect the peer

  uint32_t handshakeTimeoutMs = 1500;  // a transport handshake not finished by then is dropped
  uint32_t helloTimeoutMs = 1500;      // so is a connection that has not said Hello
  uint32_t peerTimeoutMs = 10000;
  uint32_t statsIntervalMs = 1000;
  uint32_t loopTurnMicros =
      1000;  // run(): the shortest turn of the event loop (adds at most this to a relay)

  // Several nodes: the room directory they share lives in Redis at "HOST:PORT"; empty runs this node
  // alone with a directory of its own.
  std::string redis;
  // "HOST:PORT" by which clients and the other nodes reach this node; empty: bindAddress and the bound
  // port (which must then be an address others can reach).
  std::string publicAddress;
  uint32_t nodeHeartbeatMs = 1000;  // how often the node renews its entry in the shared directory
  uint32_t nodeTtlMs = 3000;        // an entry not renewed for this long is dead, and its rooms go
  int httpPort = -1;  // /status and /metrics on this TCP port of bindAddress; 0 picks a free one; -1: none

  // A lossy link on what this node receives, for tests of faults (datagram_faults.h); in the file as
  // its text form, "loss=5%,delay=100ms,jitter=20ms". Off by default.
  net::FaultSettings faults;
};

// "HOST:PORT" with a port of 1..65535, or why not.
protocol::Result<std::pair<std::string, uint16_t>> parseHostPort(std::string_view text);

// What is wrong with settings whose fields each hold a valid value, taken together (a heartbeat no
// shorter than its time to live, ...), naming the keys; empty when nothing is.
std::string settingsConflict(const ServerSettings& settings);

// Reads a JSON object whose keys are the field names above, over the defaults. An unknown key, a value
// of the wrong type or out of range fails with the key's name.
protocol::Result<ServerSettings> loadServerSettings(const std::filesystem::path& file);
protocol::Result<ServerSettings> parseServerSettings(const std::string& json);

}  // namespace quelmo::server
