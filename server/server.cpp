#include "server/server.h"

#include <enet/enet.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "protocol/message_codec.h"
#include "server/in_memory_room_directory.h"
#include "server/room.h"
#include "server/token_bucket.h"

namespace quelmo::server {

using namespace protocol;

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kHousekeepingMicros = 250'000;
constexpr uint32_t kViolationsLoggedPerWindow = 5;

struct Session {
  SessionId id = 0;
  ENetPeer* peer = nullptr;
  std::string label;  // for logs: "peer 7 (127.0.0.1:40112)"
  bool greeted = false;
  bool closing = false;
  int64_t connectedAt = 0;
  LobbyKey lobby;
  std::string lobbyKey;
  std::string name;
  bool inLobby = false;
  Room* room = nullptr;
  uint32_t actor = 0;
  TokenBucket calls, states, requests, pings;
  int64_t violationWindowStart = 0;
  uint32_t violationsInWindow = 0;
};

struct Lobby {
  LobbyKey key;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
  std::unordered_set<SessionId> sessions;   // every greeted session of this lobby key
  std::unordered_set<SessionId> listeners;  // in the lobby and not in a room: they get the room list
  ServiceStats lastStats{UINT32_MAX, 0, 0};
  bool listChanged = true;
};

void initialiseEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

std::string addressText(const ENetAddress& address) {
  char host[64] = {};
  enet_address_get_host_ip(&address, host, sizeof host);
  return std::string(host) + ":" + std::to_string(address.port);
}

}  // namespace

struct Server::Impl final : RoomOutbox {
  ServerSettings settings;
  std::shared_ptr<spdlog::logger> log;
  std::unique_ptr<RoomDirectory> directory;
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  ENetHost* host = nullptr;
  uint16_t boundPort = 0;
  std::atomic<bool> stopRequested{false};
  SessionId nextSessionId = 1;
  size_t greetedCount = 0;
  std::unordered_map<SessionId, std::unique_ptr<Session>> sessions;
  std::unordered_map<std::string, Lobby> lobbies;
  int64_t nextHousekeeping = 0;
  int64_t nextStats = 0;
  ServerStats counters;

  int64_t now() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - epoch)
        .count();
  }

  void deliver(std::span<const SessionId> to, Channel channel, std::span<const uint8_t> bytes) override {
    if (to.empty()) return;
    const bool reliable = channel == Channel::Control || channel == Channel::Room;
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    for (SessionId id : to) {
      auto it = sessions.find(id);
      if (it == sessions.end() || it->second->closing) continue;
      if (enet_peer_send(it->second->peer, static_cast<uint8_t>(channel), packet) == 0) ++counters.packetsOut;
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

  void sendToMany(const std::unordered_set<SessionId>& ids, const Message& message) {
    if (ids.empty()) return;
    std::vector<SessionId> to(ids.begin(), ids.end());
    auto bytes = encodeMessage(message);
    if (bytes.ok()) deliver(to, channelOf(message), bytes.value());
  }

  // Counts a broken rule towards the peer's flood limit; logs the first few of each second.
  void violation(Session& s, const std::string& what) {
    ++counters.violations;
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
    if (s.room != nullptr) leaveRoom(s, false);
    leaveLobbyKey(s);
    s.closing = true;
    if (gently) {
      enet_peer_disconnect_later(s.peer, static_cast<uint32_t>(reason));
    } else {
      enet_peer_disconnect(s.peer, static_cast<uint32_t>(reason));
    }
  }

  void leaveLobbyKey(Session& s) {
    if (!s.greeted) return;
    auto lobby = lobbies.find(s.lobbyKey);
    if (lobby == lobbies.end()) return;
    lobby->second.sessions.erase(s.id);
    lobby->second.listeners.erase(s.id);
    if (lobby->second.sessions.empty() && lobby->second.rooms.empty()) lobbies.erase(lobby);
    s.greeted = false;
    updateConnectedCount(-1);
  }

  void updateConnectedCount(int change) {
    greetedCount = static_cast<size_t>(static_cast<int64_t>(greetedCount) + change);
    directory->setConnectedPlayers(greetedCount);
  }

  void onConnect(ENetPeer* peer) {
    auto session = std::make_unique<Session>();
    session->id = nextSessionId++;
    session->peer = peer;
    session->label = "peer " + std::to_string(session->id) + " (" + addressText(peer->address) + ")";
    const int64_t t = now();
    session->connectedAt = t;
    session->calls = TokenBucket(settings.callsPerSecond, settings.callsPerSecond * 2, t);
    session->states = TokenBucket(settings.statesPerSecond, settings.statesPerSecond * 2, t);
    session->requests = TokenBucket(settings.requestsPerSecond, settings.requestsPerSecond * 2, t);
    session->pings = TokenBucket(settings.pingsPerSecond, settings.pingsPerSecond * 2, t);
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, settings.peerTimeoutMs / 2, settings.peerTimeoutMs);
    peer->data = session.get();
    log->info("{}: connected", session->label);
    sessions.emplace(session->id, std::move(session));
  }

  void onDisconnect(ENetPeer* peer) {
    auto* s = static_cast<Session*>(peer->data);
    if (s == nullptr) return;
    if (!s->closing) {
      if (s->room != nullptr) leaveRoom(*s, false);
      leaveLobbyKey(*s);
    }
    log->info("{}: disconnected", s->label);
    peer->data = nullptr;
    sessions.erase(s->id);
  }

  void onReceive(ENetPeer* peer, const ENetPacket* packet, uint8_t channel) {
    auto* s = static_cast<Session*>(peer->data);
    if (s == nullptr || s->closing) return;
    ++counters.messagesIn;
    if (packet->dataLength > settings.maxMessageBytes) {
      violation(*s, "message of " + std::to_string(packet->dataLength) + " bytes, at most " +
                        std::to_string(settings.maxMessageBytes) + " allowed");
      return;
    }
    auto decoded = decodeClientMessage(std::span<const uint8_t>(packet->data, packet->dataLength));
    if (!decoded.ok()) {
      violation(*s, decoded.error());
      return;
    }
    const MessageType type = typeOf(decoded.value());
    if (static_cast<uint8_t>(channelOf(decoded.value())) != channel) {
      violation(*s,
                std::string(messageName(type)) + " on channel " + std::to_string(channel) + ", not its own");
      return;
    }
    if (!s->greeted) {
      if (type != MessageType::Hello) {
        log->warn("{}: {} before Hello; disconnecting", s->label, messageName(type));
        close(*s, DisconnectReason::BadMessage, false);
        return;
      }
      onHello(*s, std::get<Hello>(decoded.value()));
      return;
    }
    if (type != MessageType::Ping && !limit(*s, type)) {
      violation(*s, std::string(messageName(type)) + " over the rate limit");
      return;
    }
    switch (type) {
      case MessageType::Hello:
        violation(*s, "a second Hello");
        return;
      case MessageType::Ping:
        if (s->pings.take(now())) sendTo(*s, Pong{std::get<Ping>(decoded.value()).clientMicros, now()});
        return;
      case MessageType::JoinLobby:
        onJoinLobby(*s);
        return;
      case MessageType::JoinRandomRoom:
        onJoin(*s, JoinRequest::Random, {}, 0);
        return;
      case MessageType::CreateRoom: {
        const auto& m = std::get<CreateRoom>(decoded.value());
        onJoin(*s, JoinRequest::Create, m.name, m.maxPlayers);
        return;
      }
      case MessageType::JoinRoom:
        onJoin(*s, JoinRequest::ByName, std::get<JoinRoom>(decoded.value()).name, 0);
        return;
      case MessageType::LeaveRoom:
        if (s->room == nullptr) {
          sendTo(*s, Refusal{type, RefusalCode::NotAllowedNow, 0, "not in a room"});
          return;
        }
        leaveRoom(*s, true);
        return;
      case MessageType::SetPlayerName:
        s->name = std::get<SetPlayerName>(decoded.value()).name;
        if (s->room != nullptr) s->room->handle(s->actor, std::move(decoded).value());
        return;
      default:
        break;
    }
    if (s->room == nullptr) {
      // State batches may still be in flight after a leave; the rest is the client's mistake.
      if (type != MessageType::StateBatch) {
        sendTo(*s, Refusal{type, RefusalCode::NotAllowedNow, 0, "not in a room"});
        violation(*s, std::string(messageName(type)) + " outside a room");
      }
      return;
    }
    Room* room = s->room;
    if (!room->handle(s->actor, std::move(decoded).value())) violation(*s, room->lastViolation());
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
    s.greeted = true;
    s.lobby = LobbyKey{m.appId, m.gameVersion};
    s.lobbyKey = m.appId + '\n' + m.gameVersion;
    s.name = m.playerName;
    Lobby& lobby = lobbies[s.lobbyKey];
    lobby.key = s.lobby;
    lobby.sessions.insert(s.id);
    updateConnectedCount(+1);
    log->info("{}: hello from \"{}\" for {} {}", s.label, s.name, m.appId, m.gameVersion);
    sendTo(s, Welcome{kProtocolVersion, now()});
    sendTo(s, statsFor(lobby));
  }

  ServiceStats statsFor(const Lobby& lobby) const {
    LobbyCounts counts = directory->lobbyCounts(lobby.key);
    return ServiceStats{static_cast<uint32_t>(directory->playersOnService()),
                        static_cast<uint32_t>(counts.playersInRooms), static_cast<uint32_t>(counts.rooms)};
  }

  RoomList roomListFor(const Lobby& lobby) const {
    RoomList list;
    list.totalRooms = static_cast<uint32_t>(directory->lobbyCounts(lobby.key).rooms);
    for (const DirectoryRoom& r : directory->listRooms(lobby.key, kMaxRoomListEntries)) {
      list.rooms.push_back(
          RoomListing{r.name, static_cast<uint8_t>(r.players), static_cast<uint8_t>(r.maxPlayers), r.open});
    }
    return list;
  }

  void onJoinLobby(Session& s) {
    if (s.room != nullptr) {
      sendTo(s, Refusal{MessageType::JoinLobby, RefusalCode::NotAllowedNow, 0, "in a room"});
      return;
    }
    Lobby& lobby = lobbies[s.lobbyKey];
    s.inLobby = true;
    lobby.listeners.insert(s.id);
    sendTo(s, LobbyJoined{});
    sendTo(s, statsFor(lobby));
    sendTo(s, roomListFor(lobby));
  }

  void refuseJoin(Session& s, JoinRequest request, RefusalCode code, std::string text) {
    log->info("{}: join refused: {}", s.label, text);
    sendTo(s, JoinRefused{request, code, std::move(text)});
  }

  void onJoin(Session& s, JoinRequest request, const std::string& name, uint8_t maxPlayers) {
    if (s.room != nullptr) {
      refuseJoin(s, request, RefusalCode::NotAllowedNow, "already in room " + s.room->name());
      return;
    }
    Lobby& lobby = lobbies[s.lobbyKey];
    std::string roomName = name;
    switch (request) {
      case JoinRequest::Create: {
        if (maxPlayers > settings.maxPlayersPerRoom) {
          refuseJoin(s, request, RefusalCode::InvalidValue,
                     "at most " + std::to_string(settings.maxPlayersPerRoom) + " players a room");
          return;
        }
        switch (directory->createRoom(s.lobby, name, maxPlayers)) {
          case CreateOutcome::NameTaken:
            refuseJoin(s, request, RefusalCode::RoomExists, "room " + name + " exists");
            return;
          case CreateOutcome::TooManyRooms:
            refuseJoin(s, request, RefusalCode::TooManyRooms, "the service is full");
            return;
          case CreateOutcome::Created:
            break;
        }
        lobby.rooms[name] = std::make_unique<Room>(name, s.lobby, maxPlayers, settings, *this, *log);
        log->info("{}: created room {} for {} players", s.label, name, maxPlayers);
        break;
      }
      case JoinRequest::Random: {
        auto picked = directory->takeRandomSeat(s.lobby);
        if (!picked) {
          refuseJoin(s, request, RefusalCode::NoOpenRoom, "no open room with space");
          return;
        }
        roomName = *picked;
        break;
      }
      case JoinRequest::ByName:
        switch (directory->takeSeat(s.lobby, name)) {
          case SeatOutcome::NotFound:
            refuseJoin(s, request, RefusalCode::RoomNotFound, "no room " + name);
            return;
          case SeatOutcome::Full:
            refuseJoin(s, request, RefusalCode::RoomFull, "room " + name + " is full");
            return;
          case SeatOutcome::Closed:
            refuseJoin(s, request, RefusalCode::RoomFull, "room " + name + " is closed");
            return;
          case SeatOutcome::Taken:
            break;
        }
        break;
    }
    auto room = lobby.rooms.find(roomName);
    if (room == lobby.rooms.end()) {
      // The directory lists a room this node does not host: give the seat back.
      directory->releaseSeat(s.lobby, roomName);
      refuseJoin(s, request, RefusalCode::RoomNotFound, "room " + roomName + " is not on this node");
      return;
    }
    lobby.listeners.erase(s.id);
    s.room = room->second.get();
    s.actor = s.room->join(s.id, s.name);
    lobby.listChanged = true;
  }

  void leaveRoom(Session& s, bool tellPeer) {
    Room* room = s.room;
    room->leave(s.actor);
    s.room = nullptr;
    s.actor = 0;
    directory->releaseSeat(room->lobby(), room->name());
    auto lobby = lobbies.find(s.lobbyKey);
    if (lobby != lobbies.end()) {
      if (room->memberCount() == 0) {
        log->info("room {}: closed, last member left", room->name());
        lobby->second.rooms.erase(room->name());
      }
      if (s.inLobby) lobby->second.listeners.insert(s.id);
      lobby->second.listChanged = true;
    }
    if (tellPeer) sendTo(s, RoomLeft{});
  }

  void housekeeping(int64_t t) {
    std::vector<Session*> doomed;
    for (auto& [id, s] : sessions) {
      if (s->closing) continue;
      if (!s->greeted && t - s->connectedAt > static_cast<int64_t>(settings.helloTimeoutMs) * 1000) {
        log->warn("{}: no Hello within {} ms; disconnecting", s->label, settings.helloTimeoutMs);
        doomed.push_back(s.get());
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
    for (Session* s : doomed) close(*s, DisconnectReason::BadMessage, false);
  }

  void publishStats() {
    for (auto& [key, lobby] : lobbies) {
      ServiceStats stats = statsFor(lobby);
      if (!(stats == lobby.lastStats)) {
        lobby.lastStats = stats;
        sendToMany(lobby.sessions, stats);
      }
      if (lobby.listChanged) {
        lobby.listChanged = false;
        sendToMany(lobby.listeners, roomListFor(lobby));
      }
    }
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
};

Server::Server(ServerSettings settings, std::shared_ptr<spdlog::logger> log,
               std::unique_ptr<RoomDirectory> directory)
    : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
  impl_->log = log ? std::move(log)
                   : std::make_shared<spdlog::logger>("room-service",
                                                      std::make_shared<spdlog::sinks::stderr_sink_mt>());
  impl_->directory =
      directory ? std::move(directory) : std::make_unique<InMemoryRoomDirectory>(impl_->settings.maxRooms);
}

Server::~Server() {
  shutdown();
}

Result<uint16_t> Server::start() {
  initialiseEnet();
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
  // One socket carries every peer: ENet's 256 KiB would overflow between two turns under load, and a
  // datagram dropped there costs a retransmit timeout. The kernel caps this at net.core.rmem_max.
  enet_socket_set_option(d.host->socket, ENET_SOCKOPT_RCVBUF, static_cast<int>(d.settings.socketBufferBytes));
  enet_socket_set_option(d.host->socket, ENET_SOCKOPT_SNDBUF, static_cast<int>(d.settings.socketBufferBytes));
  ENetAddress bound{};
  enet_socket_get_address(d.host->socket, &bound);
  d.boundPort = bound.port;
  d.stopRequested = false;
  d.log->info("listening on {}:{}", d.settings.bindAddress, d.boundPort);
  return d.boundPort;
}

void Server::poll(uint32_t timeoutMs) {
  Impl& d = *impl_;
  if (d.host == nullptr) return;
  ENetEvent event;
  // One wait for traffic, then everything already received, without touching the socket again.
  int got = enet_host_service(d.host, &event, timeoutMs);
  while (got > 0) {
    d.handle(event);
    got = enet_host_check_events(d.host, &event);
  }
  const int64_t t = d.now();
  if (t >= d.nextHousekeeping) {
    d.nextHousekeeping = t + kHousekeepingMicros;
    d.housekeeping(t);
  }
  if (t >= d.nextStats) {
    d.nextStats = t + static_cast<int64_t>(d.settings.statsIntervalMs) * 1000;
    d.publishStats();
  }
  enet_host_flush(d.host);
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
  d.log->info("shutting down, {} peers connected", d.sessions.size());
  for (auto& [id, s] : d.sessions) d.close(*s, DisconnectReason::ServerShutdown, false);
  // Give the goodbyes a moment to leave; peers that do not answer are dropped with the host.
  const int64_t deadline = d.now() + 200'000;
  ENetEvent event;
  while (!d.sessions.empty() && d.now() < deadline) {
    if (enet_host_service(d.host, &event, 10) > 0) d.handle(event);
  }
  d.sessions.clear();
  d.lobbies.clear();
  enet_host_destroy(d.host);
  d.host = nullptr;
  d.log->info("stopped");
}

uint16_t Server::port() const {
  return impl_->boundPort;
}

int64_t Server::nowMicros() const {
  return impl_->now();
}

ServerStats Server::stats() const {
  ServerStats s = impl_->counters;
  for (const auto& [id, session] : impl_->sessions) s.sessions += session->greeted ? 1 : 0;
  for (const auto& [key, lobby] : impl_->lobbies) s.rooms += lobby.rooms.size();
  return s;
}

}  // namespace quelmo::server
