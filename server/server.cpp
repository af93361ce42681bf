#include "server/server.h"

#include <enet/enet.h>
#include <spdlog/sinks/stdout_sinks.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>

#include "platform/net/enet_setup.h"
#include "protocol/message_codec.h"
#include "server/in_memory_room_directory.h"
#include "server/lobby_service.h"
#include "server/ops_http.h"
#include "server/ops_metrics.h"
#include "server/redis_room_directory.h"
#include "server/socket_batch.h"
#include "server/token_bucket.h"

namespace quelmo::server {

using namespace protocol;

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kHousekeepingMicros = 250'000;
constexpr uint32_t kViolationsLoggedPerWindow = 5;
constexpr int64_t kAddressForgetMicros = 10 * kMicrosPerSecond;
// How long a turn keeps reading the socket while datagrams wait, before it hands out admissions and
// flushes what it read.
constexpr auto kReadBudget = std::chrono::microseconds(2000);
constexpr int64_t kSnapshotMicros = 100'000;
// Free peer slots kept inside ENet's walks above the highest slot in use (each connection attempt let
// through adds one more for itself, see Impl::intercept).
constexpr size_t kPeerWalkMargin = 16;
// How often a service lets ENet walk every peer before its reads: resends, pings and timeouts.
constexpr int64_t kFullWalkMicros = 4'000;
// A session id holds its peer slot in the low bits (ENet has at most 4,095 slots) and the slot's count
// of sessions in the high ones, so an id names one session for good and finds its slot at once.
constexpr uint32_t kSlotBits = 12;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kSessionsPerSlot = 1u << (32 - kSlotBits);

struct Session {
  SessionId id = 0;
  ENetPeer* peer = nullptr;
  std::string label;  // for logs: "peer 7 (127.0.0.1:40112)"
  bool greeted = false;
  LobbyService::Player* player = nullptr;  // while greeted
  bool helloQueued = false;  // its Hello waits for admission: it is not silent
  bool closing = false;
  int64_t connectedAt = 0;
  uint64_t token = 0;
  TokenBucket calls, states, requests, pings;
  int64_t violationWindowStart = 0;
  uint32_t violationsInWindow = 0;
  int64_t lastRateRefusal = INT64_MIN / 2;  // calls and states over the rate are answered once a second
};

// A Hello or a lobby request waiting for its turn (admission is paced, see admissionsPerTurn).
struct Admission {
  SessionId session = 0;
  Message message;
  bool overRate = false;  // answered "rate limited" in its turn, so answers keep the order of requests
};

struct AddressRecord {
  TokenBucket connects;
  int64_t lastSeen = 0;
};

std::string addressText(const ENetAddress& address) {
  char host[64] = {};
  enet_address_get_host_ip(&address, host, sizeof host);
  return std::string(host) + ":" + std::to_string(address.port);
}

bool isHandshake(ENetPeerState state) {
  return state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || state == ENET_PEER_STATE_CONNECTION_PENDING ||
         state == ENET_PEER_STATE_CONNECTION_SUCCEEDED || state == ENET_PEER_STATE_CONNECTING;
}

bool isAdmission(MessageType type) {
  switch (type) {
    case MessageType::Hello:
    case MessageType::JoinLobby:
    case MessageType::JoinRandomRoom:
    case MessageType::CreateRoom:
    case MessageType::JoinRoom:
    case MessageType::JoinReserved:
    case MessageType::JoinOrCreateRoom:
      return true;
    default:
      return false;
  }
}

std::optional<JoinRequest> joinRequestOf(MessageType type) {
  switch (type) {
    case MessageType::JoinRandomRoom:
      return JoinRequest::Random;
    case MessageType::CreateRoom:
      return JoinRequest::Create;
    case MessageType::JoinRoom:
    case MessageType::JoinReserved:
      return JoinRequest::ByName;
    case MessageType::JoinOrCreateRoom:
      return JoinRequest::RandomOrCreate;
    default:
      return std::nullopt;
  }
}

uint64_t freshToken() {
  static thread_local std::mt19937_64 random{[] {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device();
  }()};
  uint64_t token = 0;
  while (token == 0) token = random();
  return token;
}

}  // namespace

struct Server::Impl final : RoomOutbox {
  ServerSettings settings;
  std::shared_ptr<spdlog::logger> log;
  std::unique_ptr<RoomDirectory> directory;
  std::unique_ptr<LobbyService> lobbies;
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  ENetHost* host = nullptr;
  std::unique_ptr<SocketBatch> batch;           // the host socket's reads and writes, many to a system call
  size_t peerSlots = 0;                         // as made; host->peerCount is the part of them ENet walks
  std::unique_ptr<net::DatagramFaults> faults;  // only while faults are asked for
  uint16_t boundPort = 0;
  std::atomic<bool> stopRequested{false};
  uint64_t nextSerial = 1;  // numbers the peers in the logs
  std::unordered_map<SessionId, std::unique_ptr<Session>> sessions;
  std::unordered_map<uint64_t, SessionId> tokens;
  std::deque<Admission> admissions;
  std::unordered_map<uint32_t, AddressRecord> addresses;  // by IPv4 address, for the connect rate
  std::vector<int64_t> handshakeSince;                    // by peer slot; 0 when not in a handshake
  std::vector<SessionId> routes;                          // by peer slot: its session, 0 once closing
  std::vector<uint32_t> slotSessions;                     // by peer slot: sessions it has had
  // The peer slots that have something to send at the turn's flush: given a command this turn, or sent
  // us a datagram (acknowledgements owed). flushEvery when a connection attempt came in (its slot is
  // ENet's choice) or more slots are marked than one walk over all of them would cost.
  std::vector<uint8_t> flushMarked;  // by peer slot
  std::vector<uint32_t> flushSlots;
  bool flushEvery = false;
  int64_t nextHousekeeping = 0;
  int64_t nextFullWalk = 0;
  int64_t nextStats = 0;
  ServerStats counters;

  // For the operators' pages: kept on the loop thread, copied into `snapshot` every kSnapshotMicros.
  std::map<std::string, uint64_t> refused;  // client messages refused (answered) or dropped, by reason
  uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
  Histogram joinSeconds = joinLatencyHistogram();
  Histogram loopSeconds = loopTimeHistogram();
  int64_t nextSnapshot = 0;
  mutable std::mutex snapshotMutex;
  OpsSnapshot snapshot;
  OpsHttp http;
  uint16_t httpBoundPort = 0;

  // The server whose host is being serviced on this thread, for ENet's intercept callback.
  static thread_local Impl* servicing;

  int64_t now() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - epoch)
        .count();
  }

  void deliver(std::span<const SessionId> to, Channel channel, std::span<const uint8_t> bytes) override {
    if (to.empty()) return;
    countRefusal(bytes);
    const bool reliable = channel == Channel::Control || channel == Channel::Room;
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    for (SessionId id : to) {
      const size_t slot = id & kSlotMask;
      if (slot >= routes.size() || routes[slot] != id) continue;  // gone, or closing
      if (enet_peer_send(&host->peers[slot], static_cast<uint8_t>(channel), packet) == 0) {
        ++counters.packetsOut;
        markForFlush(slot);
      }
    }
    // ENet frees a packet when its last peer has sent it; one that no peer took is ours to free.
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
  }

  void sendTo(Session& s, const Message& message) {
    auto bytes = encodeMessage(message);
    if (!bytes.ok()) {
      log->error("{}: could not encode {}: {}", s.label, messageName(typeOf(message)), bytes.error());
      return;
    }
    const SessionId to[] = {s.id};
    deliver(to, channelOf(message), bytes.value());
  }

  // Counts a broken rule towards the peer's flood limit; logs the first few of each second.
  // `dropped` names the reason of a message dropped without an answer (answers are counted as sent).
  void violation(Session& s, const std::string& what, const char* dropped = nullptr) {
    ++counters.violations;
    if (dropped != nullptr) ++refused[dropped];
    const int64_t t = now();
    if (t - s.violationWindowStart >= kMicrosPerSecond) {
      if (s.violationsInWindow > kViolationsLoggedPerWindow) {
        log->warn("{}: {} more violations not shown", s.label,
                  s.violationsInWindow - kViolationsLoggedPerWindow);
      }
      s.violationWindowStart = t;
      s.violationsInWindow = 0;
    }
    if (++s.violationsInWindow <= kViolationsLoggedPerWindow) log->warn("{}: dropped: {}", s.label, what);
    if (s.violationsInWindow >= settings.floodViolationsPerSecond) {
      ++counters.floodDisconnects;
      log->warn("{}: disconnected for flooding ({} violations within a second)", s.label,
                s.violationsInWindow);
      close(s, DisconnectReason::Flood, false);
    }
  }

  // Takes the peer out of its room at once; the transport says goodbye after. `gently` lets the queued
  // messages go first.
  void close(Session& s, DisconnectReason reason, bool gently) {
    if (s.closing) return;
    endSession(s);
    s.closing = true;
    const size_t slot = static_cast<size_t>(s.peer - host->peers);
    routes[slot] = 0;
    markForFlush(slot);
    if (gently) {
      enet_peer_disconnect_later(s.peer, static_cast<uint32_t>(reason));
    } else {
      enet_peer_disconnect(s.peer, static_cast<uint32_t>(reason));
    }
  }

  void endSession(Session& s) {
    if (!s.greeted) return;
    lobbies->remove(s.id);
    tokens.erase(s.token);
    s.greeted = false;
    s.player = nullptr;
  }

  void onConnect(ENetPeer* peer) {
    auto session = std::make_unique<Session>();
    const auto slot = static_cast<uint32_t>(peer - host->peers);
    uint32_t& count = slotSessions[slot];
    count = count + 1 < kSessionsPerSlot ? count + 1 : 1;  // never 0: no session has id 0
    session->id = (count << kSlotBits) | slot;
    routes[slot] = session->id;
    session->peer = peer;
    session->label = "peer " + std::to_string(nextSerial++) + " (" + addressText(peer->address) + ")";
    const int64_t t = now();
    session->connectedAt = t;
    session->calls = TokenBucket(settings.callsPerSecond, settings.callsPerSecond * 2, t);
    session->states = TokenBucket(settings.statesPerSecond, settings.statesPerSecond * 2, t);
    session->requests = TokenBucket(settings.requestsPerSecond, settings.requestsPerSecond * 2, t);
    session->pings = TokenBucket(settings.pingsPerSecond, settings.pingsPerSecond * 2, t);
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, settings.peerTimeoutMs / 2, settings.peerTimeoutMs);
    peer->data = session.get();
    handshakeSince[static_cast<size_t>(peer - host->peers)] = 0;
    ++counters.connects;
    // Per-connection lines are debug: at info a burst of connects would keep the loop writing logs.
    log->debug("{}: connected", session->label);
    sessions.emplace(session->id, std::move(session));
  }

  void onDisconnect(ENetPeer* peer) {
    auto* s = static_cast<Session*>(peer->data);
    if (s == nullptr) return;
    if (!s->closing) endSession(*s);
    log->debug("{}: disconnected", s->label);
    const size_t slot = static_cast<size_t>(peer - host->peers);
    if (routes[slot] == s->id) routes[slot] = 0;
    peer->data = nullptr;
    sessions.erase(s->id);
  }

  void onReceive(ENetPeer* peer, const ENetPacket* packet, uint8_t channel) {
    auto* s = static_cast<Session*>(peer->data);
    if (s == nullptr || s->closing) return;
    ++counters.messagesIn;
    if (packet->dataLength > settings.maxMessageBytes) {
      violation(*s,
                "message of " + std::to_string(packet->dataLength) + " bytes, at most " +
                    std::to_string(settings.maxMessageBytes) + " allowed",
                "too large");
      return;
    }
    auto decoded = decodeClientMessage(std::span<const uint8_t>(packet->data, packet->dataLength));
    if (!decoded.ok()) {
      violation(*s, decoded.error(), "malformed");
      return;
    }
    const MessageType type = typeOf(decoded.value());
    if (static_cast<uint8_t>(channelOf(decoded.value())) != channel) {
      violation(*s,
                std::string(messageName(type)) + " on channel " + std::to_string(channel) + ", not its own",
                "wrong channel");
      return;
    }
    if (!s->greeted) {
      if (type != MessageType::Hello) {
        log->warn("{}: {} before Hello; disconnecting", s->label, messageName(type));
        close(*s, DisconnectReason::BadMessage, false);
        return;
      }
      if (s->helloQueued) return;  // a repeated Hello before the first was answered
      s->helloQueued = true;
      admissions.push_back({s->id, std::move(decoded).value()});
      return;
    }
    if (type == MessageType::Hello) {
      violation(*s, "a second Hello", "second hello");
      return;
    }
    if (type == MessageType::Ping) {
      // Pings over their rate go unanswered and count like any other flood.
      if (!s->pings.take(now())) {
        violation(*s, "Ping over the rate limit", "rate limited");
        return;
      }
      sendTo(*s, Pong{std::get<Ping>(decoded.value()).clientMicros, now()});
      return;
    }
    // A player in a room may always leave it: a leave refused for the rate would leave the client
    // waiting in its room for good. It still takes its token, so it counts towards the rate.
    const bool overRate = !limit(*s, type) && !(type == MessageType::LeaveRoom && lobbies->inRoom(s->id));
    if (isAdmission(type)) {
      admissions.push_back({s->id, std::move(decoded).value(), overRate});
      return;
    }
    if (overRate) {
      answerRateLimited(*s, type);
      violation(*s, std::string(messageName(type)) + " over the rate limit");
      return;
    }
    if (!lobbies->handle(s->id, *s->player, std::move(decoded).value())) violation(*s, lobbies->violation());
  }

  // A request over the rate is answered, so the client does not wait for it; calls and state batches
  // (which nobody waits for) once a second at most, so the answers cannot become a flood of their own.
  void answerRateLimited(Session& s, MessageType type) {
    ++refused["rate limited"];
    if (auto request = joinRequestOf(type)) {
      sendTo(s, JoinRefused{*request, RefusalCode::RateLimited, "too many requests; try again in a moment"});
    } else if (type == MessageType::Call || type == MessageType::StateBatch) {
      const int64_t t = now();
      if (t - s.lastRateRefusal < kMicrosPerSecond) return;
      s.lastRateRefusal = t;
      sendTo(s, Refusal{type, RefusalCode::RateLimited, 0, "over the rate limit"});
    } else {
      sendTo(s, Refusal{type, RefusalCode::RateLimited, 0, "over the rate limit"});
    }
    ++counters.rateRefusals;
  }

  bool limit(Session& s, MessageType type) {
    const int64_t t = now();
    switch (type) {
      case MessageType::Call:
        return s.calls.take(t);
      case MessageType::StateBatch:
        return s.states.take(t);
      default:
        return s.requests.take(t);
    }
  }

  // Hellos and lobby requests, at most admissionsPerTurn a turn: a burst of newcomers waits a few turns
  // rather than holding up the traffic of the players already in rooms.
  void admit() {
    for (uint32_t n = 0; n < settings.admissionsPerTurn && !admissions.empty(); ++n) {
      Admission a = std::move(admissions.front());
      admissions.pop_front();
      auto it = sessions.find(a.session);
      if (it == sessions.end() || it->second->closing) continue;
      Session& s = *it->second;
      if (a.overRate) {
        const MessageType type = typeOf(a.message);
        answerRateLimited(s, type);
        violation(s, std::string(messageName(type)) + " over the rate limit");
      } else if (auto* hello = std::get_if<Hello>(&a.message)) {
        onHello(s, *hello);
      } else if (s.greeted && !lobbies->handle(s.id, std::move(a.message))) {
        violation(s, lobbies->violation());
      }
    }
  }

  void onHello(Session& s, const Hello& m) {
    if (m.protocolVersion != kProtocolVersion) {
      log->warn("{}: protocol version {} refused (this server speaks {})", s.label, m.protocolVersion,
                kProtocolVersion);
      sendTo(s, Refusal{MessageType::Hello, RefusalCode::ProtocolVersion, 0,
                        "protocol version " + std::to_string(m.protocolVersion) + " is not " +
                            std::to_string(kProtocolVersion)});
      close(s, DisconnectReason::ProtocolVersion, true);
      return;
    }
    if (!settings.appIds.empty() &&
        std::find(settings.appIds.begin(), settings.appIds.end(), m.appId) == settings.appIds.end()) {
      log->warn("{}: application id \"{}\" refused", s.label, m.appId);
      sendTo(s, Refusal{MessageType::Hello, RefusalCode::AppRejected, 0, "application id not served here"});
      close(s, DisconnectReason::AppRejected, true);
      return;
    }
    // The client's previous session ends now, not when its connection times out: a reconnect never
    // leaves a ghost in a room.
    if (m.resumeToken != 0) {
      if (auto old = tokens.find(m.resumeToken); old != tokens.end()) {
        if (auto previous = sessions.find(old->second); previous != sessions.end()) {
          log->debug("{}: replaces {}", s.label, previous->second->label);
          ++counters.sessionsReplaced;
          close(*previous->second, DisconnectReason::Replaced, false);
        }
      }
    }
    if (lobbies->playerCount() >= settings.maxPlayers) {
      ++counters.fullRefusals;
      sendTo(s, Refusal{MessageType::Hello, RefusalCode::ServerFull, 0,
                        "the server is full (" + std::to_string(settings.maxPlayers) + " players)"});
      close(s, DisconnectReason::ServerFull, true);
      return;
    }
    s.greeted = true;
    s.token = freshToken();
    tokens[s.token] = s.id;
    sendTo(s, Welcome{kProtocolVersion, now(), s.token});
    s.player = &lobbies->enter(s.id, LobbyKey{m.appId, m.gameVersion}, m.playerName);
    log->debug("{}: hello from \"{}\" for {} {}", s.label, m.playerName, m.appId, m.gameVersion);
  }

  // Connection attempts of one address beyond its rate are dropped before ENet gives them a slot.
  int intercept() {
    // A faulted datagram is held or dropped; one coming back from the shim goes on as its sender's.
    if (faults && faults->intercept() != 0) return 1;
    const uint8_t* data = host->receivedData;
    if (host->receivedDataLength < sizeof(enet_uint16)) return 0;
    enet_uint16 header = 0;
    std::memcpy(&header, data, sizeof header);
    const enet_uint16 peerId =
        ENET_NET_TO_HOST_16(header) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) {  // addressed to a peer: not a new connection
      markForFlush(peerId);
      return 0;
    }
    const int64_t t = now();
    auto [record, fresh] = addresses.try_emplace(host->receivedAddress.host);
    if (fresh) {
      record->second.connects = TokenBucket(settings.connectsPerSecondPerAddress,
                                            std::max(2.0, settings.connectsPerSecondPerAddress * 2), t);
    }
    record->second.lastSeen = t;
    if (record->second.connects.take(t)) {
      // ENet gives it the lowest free slot among those it walks: one more, so it finds one.
      host->peerCount = std::min(peerSlots, host->peerCount + 1);
      flushEvery = true;
      return 0;
    }
    ++counters.connectsDropped;
    return 1;
  }

  void housekeeping(int64_t t) {
    // Transport handshakes that never finish (a flood of connect datagrams, a client that vanished
    // half-way) would hold their slot for ENet's 30 s; they go at the handshake timeout.
    const int64_t handshakeLimit = static_cast<int64_t>(settings.handshakeTimeoutMs) * 1000;
    for (size_t i = 0; i < host->peerCount; ++i) {
      ENetPeer* p = &host->peers[i];
      if (!isHandshake(p->state)) {
        handshakeSince[i] = 0;
      } else if (handshakeSince[i] == 0) {
        handshakeSince[i] = t;
      } else if (t - handshakeSince[i] >= handshakeLimit) {
        enet_peer_reset(p);
        handshakeSince[i] = 0;
        ++counters.halfOpenDropped;
      }
    }
    std::vector<Session*> silent;
    for (auto& [id, s] : sessions) {
      if (s->closing) continue;
      if (!s->greeted && !s->helloQueued &&
          t - s->connectedAt > static_cast<int64_t>(settings.helloTimeoutMs) * 1000) {
        log->debug("{}: no Hello within {} ms; disconnecting", s->label, settings.helloTimeoutMs);
        silent.push_back(s.get());
        continue;
      }
      ENetPeer* p = s->peer;
      size_t backlog = enet_list_size(&p->outgoingCommands) + enet_list_size(&p->sentReliableCommands);
      if (backlog > settings.maxBacklogPackets) {
        ++counters.backlogDisconnects;
        log->warn("{}: {} packets waiting, more than {}; disconnecting", s->label, backlog,
                  settings.maxBacklogPackets);
        close(*s, DisconnectReason::Backlog, false);
      }
    }
    for (Session* s : silent) {
      ++counters.halfOpenDropped;
      close(*s, DisconnectReason::BadMessage, false);
    }
    std::erase_if(addresses, [&](const auto& a) { return t - a.second.lastSeen > kAddressForgetMicros; });
    // A closed room's objects, states and calls are freed; hand the pages back so the memory returns.
#if defined(__GLIBC__)
    if (lobbies->takeRoomsClosed()) malloc_trim(0);
#else
    (void)lobbies->takeRoomsClosed();
#endif
  }

  void handle(const ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        onConnect(event.peer);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        onDisconnect(event.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        onReceive(event.peer, event.packet, event.channelID);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  // ENet reads at most 256 datagrams a service; under a burst more than that arrive between turns.
  bool socketHasData() const {
    if (batch->holdsDatagrams()) return true;
    // The last read came back short: what arrived since waits for the next turn.
    if (batch->foundEmpty()) return false;
    int pending = 0;
    return ioctl(host->socket, FIONREAD, &pending) == 0 && pending > 0;
  }

  void markForFlush(size_t slot) {
    if (slot >= flushMarked.size() || flushMarked[slot] != 0) return;
    flushMarked[slot] = 1;
    flushSlots.push_back(static_cast<uint32_t>(slot));
  }

  // ENet's flush visits every peer slot it walks, and most connected peers have nothing to send in a
  // given turn. So the flush walks each run of consecutive marked slots on its own: the host's peers
  // are pointed at the run while ENet sends (with no timeout checks, the flush reaches a peer only
  // through the walk, never by its slot number). Pings, resends and timeouts come from the walk of
  // every service, as before.
  void flush() {
    SocketBatch::Scope batched(*batch);
    if (flushEvery || flushSlots.size() * 2 > host->peerCount) {
      enet_host_flush(host);
    } else {
      std::sort(flushSlots.begin(), flushSlots.end());
      ENetPeer* const peers = host->peers;
      const size_t peerCount = host->peerCount;
      for (size_t first = 0; first < flushSlots.size();) {
        size_t end = first + 1;
        while (end < flushSlots.size() && flushSlots[end] == flushSlots[end - 1] + 1) ++end;
        host->peers = peers + flushSlots[first];
        host->peerCount = end - first;
        enet_host_flush(host);
        first = end;
      }
      host->peers = peers;
      host->peerCount = peerCount;
    }
    for (uint32_t slot : flushSlots) flushMarked[slot] = 0;
    flushSlots.clear();
    flushEvery = false;
  }

  // ENet walks every peer slot of the host two or three times a service and at every flush, in use or
  // not, and that walk was most of a loaded node's time. It hands a new connection the lowest free slot,
  // so the slots in use gather at the bottom: the walks stop a margin above the highest one, and every
  // connection attempt let through widens them by one before ENet looks for its slot. Every slot above
  // is disconnected, so nothing addressed to them is lost.
  void fitPeerWalk() {
    size_t top = host->peerCount;
    while (top > 0 && host->peers[top - 1].state == ENET_PEER_STATE_DISCONNECTED) --top;
    host->peerCount = std::min(peerSlots, top + kPeerWalkMargin);
  }

  void destroyHost() {
    std::fill(routes.begin(), routes.end(), 0);
    host->peerCount = peerSlots;
    enet_host_destroy(host);
    host = nullptr;
  }

  // Services the host with this server marked as the one the intercept callback serves.
  int service(ENetEvent* event, uint32_t timeoutMs) {
    fitPeerWalk();
    // Every connection made would have ENet tell every connected peer, once a second, a bandwidth
    // limit that this host never sets: a reliable command to thousands of peers during a burst.
    host->recalculateBandwidthLimits = 0;
    Impl* previous = std::exchange(servicing, this);
    SocketBatch::Scope batched(*batch);
    // ENet walks every peer before each of its reads, to send, resend and ping. What a turn gives the
    // peers to send goes with its flush, so that walk is needed only for ENet's timers: every
    // kFullWalkMicros, and when ENet's once-a-second bandwidth pass over the peers is due (it must see
    // them).
    const int64_t t = now();
    if (t < nextFullWalk && enet_uint32{enet_time_get() - host->bandwidthThrottleEpoch} + 10 <
                                ENET_HOST_BANDWIDTH_THROTTLE_INTERVAL) {
      batch->skipWalksBeforeReads();
    } else {
      nextFullWalk = t + kFullWalkMicros;
    }
    const int got = enet_host_service(host, event, timeoutMs);
    servicing = previous;
    return got;
  }

  void makeLobbies() {
    lobbies = std::make_unique<LobbyService>(settings, *directory, *this, *log);
    lobbies->setJoinObserver([this](double seconds) { joinSeconds.add(seconds); });
  }

  // Refusals and join refusals carry their code in the same byte.
  void countRefusal(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3) return;
    const auto type = static_cast<MessageType>(bytes[0]);
    if (type != MessageType::Refusal && type != MessageType::JoinRefused) return;
    const auto code = static_cast<RefusalCode>(bytes[2]);
    if (code != RefusalCode::RateLimited) ++refused[std::string(refusalCodeName(code))];
  }

  // ENet's totals are 32 bits wide: they are moved into ours every turn.
  void takeTransportTotals() {
    datagramsIn += std::exchange(host->totalReceivedPackets, 0);
    datagramsOut += std::exchange(host->totalSentPackets, 0);
    bytesIn += std::exchange(host->totalReceivedData, 0);
    bytesOut += std::exchange(host->totalSentData, 0);
  }

  void takeSnapshot(const ServerStats& stats) {
    OpsSnapshot next;
    next.node = publicAddress();
    next.version = QUELMO_SERVER_VERSION;
    next.redis = settings.redis;
    if (const auto* shared = dynamic_cast<const RedisRoomDirectory*>(directory.get())) {
      next.directoryReachable = shared->reachable();
    }
    next.uptimeSeconds = static_cast<double>(now()) * 1e-6;
    next.peers = sessions.size() + stats.handshakes;
    next.players = stats.sessions;
    next.playersOnService = directory->playersOnService();
    next.rooms = lobbies->roomMembers();
    next.stats = stats;
    next.datagramsIn = datagramsIn;
    next.datagramsOut = datagramsOut;
    next.bytesIn = bytesIn;
    next.bytesOut = bytesOut;
    next.refused = refused;
    next.joinSeconds = joinSeconds;
    next.loopSeconds = loopSeconds;
    std::lock_guard lock(snapshotMutex);
    snapshot = std::move(next);
  }

  OpsSnapshot currentSnapshot() const {
    std::lock_guard lock(snapshotMutex);
    return snapshot;
  }

  // The node's address for the other nodes and the clients they send here.
  std::string publicAddress() const {
    return settings.publicAddress.empty() ? settings.bindAddress + ":" + std::to_string(boundPort)
                                          : settings.publicAddress;
  }

  Status startSharedDirectory() {
    if (std::string conflict = settingsConflict(settings); !conflict.empty())
      return Status::failure(conflict);
    auto redis = parseHostPort(settings.redis);
    if (!redis.ok()) return Status::failure("room service: \"redis\" " + redis.error());
    RedisDirectorySettings shared;
    shared.host = redis.value().first;
    shared.port = redis.value().second;
    shared.node = publicAddress();
    shared.maxRooms = settings.maxRooms;
    shared.heartbeatMs = settings.nodeHeartbeatMs;
    shared.nodeTtlMs = settings.nodeTtlMs;
    shared.refreshMs = std::max<uint32_t>(50, settings.statsIntervalMs / 2);
    auto made = std::make_unique<RedisRoomDirectory>(shared, log);
    if (auto started = made->start(); !started.ok()) return started;
    directory = std::move(made);
    makeLobbies();
    return success();
  }

  static int ENET_CALLBACK interceptCallback(ENetHost*, ENetEvent*) {
    return servicing != nullptr ? servicing->intercept() : 0;
  }
};

thread_local Server::Impl* Server::Impl::servicing = nullptr;

Server::Server(ServerSettings settings, std::shared_ptr<spdlog::logger> log,
               std::unique_ptr<RoomDirectory> directory)
    : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
  impl_->log = log ? std::move(log)
                   : std::make_shared<spdlog::logger>("room-service",
                                                      std::make_shared<spdlog::sinks::stderr_sink_mt>());
  // A directory in Redis needs this node's address, known once the port is bound: start() makes it.
  if (directory || impl_->settings.redis.empty()) {
    impl_->directory =
        directory ? std::move(directory) : std::make_unique<InMemoryRoomDirectory>(impl_->settings.maxRooms);
    impl_->makeLobbies();
  }
}

Server::~Server() {
  shutdown();
}

Result<uint16_t> Server::start() {
  net::initialiseEnet();
  Impl& d = *impl_;
  if (d.host != nullptr) return Result<uint16_t>::failure("room service: already started");
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, d.settings.bindAddress.c_str()) != 0 &&
      enet_address_set_host(&address, d.settings.bindAddress.c_str()) != 0) {
    return Result<uint16_t>::failure("room service: cannot resolve bind address \"" + d.settings.bindAddress +
                                     "\"");
  }
  address.port = d.settings.port;
  d.host = enet_host_create(&address, d.settings.maxPeers, kChannelCount, 0, 0);
  if (d.host == nullptr) {
    return Result<uint16_t>::failure("room service: cannot bind " + d.settings.bindAddress + ":" +
                                     std::to_string(d.settings.port));
  }
  // ENet's defaults let one peer make the server hold 32 MiB; the game's messages are far smaller.
  d.host->maximumPacketSize = d.settings.maxMessageBytes;
  d.host->maximumWaitingData = d.settings.maxWaitingBytes;
  // One address holds a few slots at most, and its connection attempts are paced (Impl::intercept).
  d.host->duplicatePeers = d.settings.maxPeersPerAddress;
  d.host->intercept = &Impl::interceptCallback;
  d.handshakeSince.assign(d.host->peerCount, 0);
  d.flushMarked.assign(d.host->peerCount, 0);
  d.routes.assign(d.host->peerCount, 0);
  d.slotSessions.assign(d.host->peerCount, 0);
  d.peerSlots = d.host->peerCount;
  d.batch = std::make_unique<SocketBatch>(d.host->socket, d.host);
  if (d.settings.faults.active()) {
    auto shim = net::DatagramFaults::attach(d.host, d.settings.faults, /*chained=*/true);
    if (!shim.ok()) {
      d.destroyHost();
      return Result<uint16_t>::failure("room service: " + shim.error());
    }
    d.faults = std::move(shim).value();
    d.log->warn("faults on every datagram received: {}", d.settings.faults.text());
  }
  // One socket carries every peer: ENet's 256 KiB would overflow between two turns under load, and a
  // datagram dropped there costs a retransmit timeout. The kernel caps this at net.core.rmem_max.
  enet_socket_set_option(d.host->socket, ENET_SOCKOPT_RCVBUF, static_cast<int>(d.settings.socketBufferBytes));
  enet_socket_set_option(d.host->socket, ENET_SOCKOPT_SNDBUF, static_cast<int>(d.settings.socketBufferBytes));
  ENetAddress bound{};
  enet_socket_get_address(d.host->socket, &bound);
  d.boundPort = bound.port;
  d.stopRequested = false;
  if (!d.lobbies) {
    if (auto shared = d.startSharedDirectory(); !shared.ok()) {
      d.destroyHost();
      return Result<uint16_t>::failure(shared.error());
    }
  }
  d.takeSnapshot(stats());
  if (d.settings.httpPort >= 0) {
    auto http = d.http.start(d.settings.bindAddress, static_cast<uint16_t>(d.settings.httpPort),
                             {[&d] { return renderStatusJson(d.currentSnapshot()); },
                              [&d] { return renderMetrics(d.currentSnapshot()); }});
    if (!http.ok()) {
      d.destroyHost();
      return Result<uint16_t>::failure(http.error());
    }
    d.httpBoundPort = http.value();
    d.log->info("operations pages on http://{}:{}/status and /metrics", d.settings.bindAddress,
                d.httpBoundPort);
  }
  d.log->info("serving UDP on {}:{}", d.settings.bindAddress, d.boundPort);
  return d.boundPort;
}

void Server::poll(uint32_t timeoutMs) {
  Impl& d = *impl_;
  if (d.host == nullptr) return;
  ENetEvent event;
  if (d.faults) {
    d.faults->release();
    timeoutMs = d.faults->waitMs(timeoutMs);
  }
  // One wait for traffic, then everything already received, without touching the socket again...
  int got = d.service(&event, timeoutMs);
  const auto workStarted = std::chrono::steady_clock::now();
  const auto readUntil = workStarted + kReadBudget;
  while (got > 0) {
    // ... except that ENet stops reading the socket at the first connection made or ended and after
    // 256 datagrams. In a burst of connects the socket holds thousands of datagrams, the players' calls
    // among them, behind the newcomers' handshakes: so while datagrams wait, the socket is read again
    // until the turn's read budget is spent. That is affordable as these reads go without ENet's send
    // walk (service(): one in kFullWalkMicros): with a walk each, a connection cost ~35 us in a burst
    // of 2,000, ~2 us without.
    const bool stoppedReading =
        event.type == ENET_EVENT_TYPE_CONNECT || event.type == ENET_EVENT_TYPE_DISCONNECT;
    d.handle(event);
    got = enet_host_check_events(d.host, &event);
    if (got == 0 && (stoppedReading || d.socketHasData()) && std::chrono::steady_clock::now() < readUntil) {
      got = d.service(&event, 0);
    }
  }
  d.directory->runCompletions();
  d.admit();
  const int64_t t = d.now();
  if (t >= d.nextHousekeeping) {
    d.nextHousekeeping = t + kHousekeepingMicros;
    d.housekeeping(t);
  }
  if (t >= d.nextStats) {
    d.nextStats = t + static_cast<int64_t>(d.settings.statsIntervalMs) * 1000;
    d.lobbies->publishStats();
  }
  d.flush();
  d.takeTransportTotals();
  d.loopSeconds.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - workStarted).count());
  if (t >= d.nextSnapshot) {
    d.nextSnapshot = t + kSnapshotMicros;
    d.takeSnapshot(stats());
  }
}

void Server::run() {
  const auto turn = std::chrono::microseconds(impl_->settings.loopTurnMicros);
  while (!impl_->stopRequested.load(std::memory_order_relaxed)) {
    const auto start = std::chrono::steady_clock::now();
    poll(5);
    // Under load every turn would handle a packet or two and then walk all peers to send; a floor on
    // the turn lets packets gather, so each turn sends one datagram to a peer for several messages.
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent < turn) std::this_thread::sleep_for(turn - spent);
  }
  shutdown();
}

void Server::requestStop() {
  impl_->stopRequested.store(true, std::memory_order_relaxed);
}

void Server::shutdown() {
  Impl& d = *impl_;
  if (d.host == nullptr) return;
  d.http.stop();
  d.log->info("shutting down, {} peers connected", d.sessions.size());
  for (auto& [id, s] : d.sessions) d.close(*s, DisconnectReason::ServerShutdown, false);
  d.flush();
  // Give the goodbyes a moment to leave; peers that do not answer are dropped with the host.
  const int64_t deadline = d.now() + 200'000;
  ENetEvent event;
  while (!d.sessions.empty() && d.now() < deadline) {
    if (d.service(&event, 10) > 0) d.handle(event);
  }
  d.sessions.clear();
  d.tokens.clear();
  d.admissions.clear();
  d.faults.reset();
  d.destroyHost();
  d.log->info("stopped");
}

uint16_t Server::port() const {
  return impl_->boundPort;
}

uint16_t Server::httpPort() const {
  return impl_->httpBoundPort;
}

std::string Server::statusJson() const {
  return renderStatusJson(impl_->currentSnapshot());
}

std::string Server::metricsText() const {
  return renderMetrics(impl_->currentSnapshot());
}

int64_t Server::nowMicros() const {
  return impl_->now();
}

ServerStats Server::stats() const {
  ServerStats s = impl_->counters;
  if (!impl_->lobbies) return s;
  s.sessions = impl_->lobbies->playerCount();
  s.rooms = impl_->lobbies->roomCount();
  s.storedBytes = impl_->lobbies->storedBytes();
  if (ENetHost* host = impl_->host) {
    for (size_t i = 0; i < host->peerCount; ++i) s.handshakes += isHandshake(host->peers[i].state) ? 1 : 0;
  }
  return s;
}

void Server::abandon() {
  Impl& d = *impl_;
  if (d.host == nullptr) return;
  // Every peer's state goes with the host; nothing is sent.
  for (auto& [id, s] : d.sessions) s->peer->data = nullptr;
  d.sessions.clear();
  d.tokens.clear();
  d.admissions.clear();
  d.faults.reset();
  d.destroyHost();
}

}  // namespace quelmo::server
