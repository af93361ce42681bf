#include "server/lobby_service.h"

namespace quelmo::server {

using namespace protocol;

LobbyService::LobbyService(const ServerSettings& settings, RoomDirectory& directory, RoomOutbox& outbox,
                           spdlog::logger& log)
    : settings_(settings), directory_(directory), outbox_(outbox), log_(log) {}

LobbyService::~LobbyService() = default;

void LobbyService::sendTo(SessionId id, const Message& message) {
  auto bytes = encodeMessage(message);
  if (!bytes.ok()) {
    log_.error("session {}: could not encode {}: {}", id, messageName(typeOf(message)), bytes.error());
    return;
  }
  const SessionId to[] = {id};
  outbox_.deliver(to, channelOf(message), bytes.value());
}

void LobbyService::sendToMany(const std::unordered_set<SessionId>& ids, const Message& message) {
  if (ids.empty()) return;
  std::vector<SessionId> to(ids.begin(), ids.end());
  auto bytes = encodeMessage(message);
  if (bytes.ok()) outbox_.deliver(to, channelOf(message), bytes.value());
}

bool LobbyService::refuse(SessionId id, MessageType type, RefusalCode code, std::string text) {
  violation_ = std::string(messageName(type)) + ": " + text;
  sendTo(id, Refusal{type, code, 0, std::move(text)});
  return false;
}

void LobbyService::enter(SessionId id, LobbyKey key, std::string playerName) {
  Player& p = sessions_[id];
  p.lobby = std::move(key);
  p.lobbyKey = p.lobby.appId + '\n' + p.lobby.gameVersion;
  p.name = std::move(playerName);
  Lobby& lobby = lobbies_[p.lobbyKey];
  lobby.key = p.lobby;
  lobby.sessions.insert(id);
  directory_.setConnectedPlayers(sessions_.size());
  sendTo(id, statsFor(lobby));
}

void LobbyService::remove(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Player& p = it->second;
  if (p.room != nullptr) leaveRoom(id, p, false);
  if (auto lobby = lobbies_.find(p.lobbyKey); lobby != lobbies_.end()) {
    lobby->second.sessions.erase(id);
    lobby->second.listeners.erase(id);
    if (lobby->second.sessions.empty() && lobby->second.rooms.empty()) lobbies_.erase(lobby);
  }
  sessions_.erase(it);
  directory_.setConnectedPlayers(sessions_.size());
}

bool LobbyService::inRoom(SessionId id) const {
  auto it = sessions_.find(id);
  return it != sessions_.end() && it->second.room != nullptr;
}

bool LobbyService::handle(SessionId id, Message&& message) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return false;
  Player& p = it->second;
  const MessageType type = typeOf(message);
  switch (type) {
    case MessageType::JoinLobby:
      joinLobby(id, p);
      return true;
    case MessageType::JoinRandomRoom:
      join(id, p, JoinRequest::Random, {}, 0);
      return true;
    case MessageType::CreateRoom: {
      const auto& m = std::get<CreateRoom>(message);
      join(id, p, JoinRequest::Create, m.name, m.maxPlayers);
      return true;
    }
    case MessageType::JoinRoom:
      join(id, p, JoinRequest::ByName, std::get<JoinRoom>(message).name, 0);
      return true;
    case MessageType::JoinOrCreateRoom: {
      const auto& m = std::get<JoinOrCreateRoom>(message);
      join(id, p, JoinRequest::RandomOrCreate, m.name, m.maxPlayers);
      return true;
    }
    case MessageType::LeaveRoom:
      if (p.room == nullptr) {
        sendTo(id, Refusal{type, RefusalCode::NotAllowedNow, 0, "not in a room"});
        return true;
      }
      leaveRoom(id, p, true);
      return true;
    case MessageType::SetPlayerName:
      p.name = std::get<SetPlayerName>(message).name;
      if (p.room != nullptr) p.room->handle(p.actor, std::move(message));
      return true;
    default:
      break;
  }
  if (p.room == nullptr) {
    // State batches may still be in flight after a leave; the rest is the client's mistake.
    if (type == MessageType::StateBatch) return true;
    return refuse(id, type, RefusalCode::NotAllowedNow, std::string(messageName(type)) + " outside a room");
  }
  if (p.room->handle(p.actor, std::move(message))) return true;
  violation_ = p.room->lastViolation();
  return false;
}

ServiceStats LobbyService::statsFor(const Lobby& lobby) const {
  LobbyCounts counts = directory_.lobbyCounts(lobby.key);
  return ServiceStats{static_cast<uint32_t>(directory_.playersOnService()),
                      static_cast<uint32_t>(counts.playersInRooms), static_cast<uint32_t>(counts.rooms)};
}

RoomList LobbyService::roomListFor(const Lobby& lobby) const {
  RoomList list;
  list.totalRooms = static_cast<uint32_t>(directory_.lobbyCounts(lobby.key).rooms);
  for (const DirectoryRoom& r : directory_.listRooms(lobby.key, kMaxRoomListEntries)) {
    list.rooms.push_back(
        RoomListing{r.name, static_cast<uint8_t>(r.players), static_cast<uint8_t>(r.maxPlayers), r.open});
  }
  return list;
}

void LobbyService::joinLobby(SessionId id, Player& p) {
  if (p.room != nullptr) {
    sendTo(id, Refusal{MessageType::JoinLobby, RefusalCode::NotAllowedNow, 0, "in a room"});
    return;
  }
  Lobby& lobby = lobbies_[p.lobbyKey];
  p.listening = true;
  lobby.listeners.insert(id);
  sendTo(id, LobbyJoined{});
  sendTo(id, statsFor(lobby));
  sendTo(id, roomListFor(lobby));
}

void LobbyService::refuseJoin(SessionId id, JoinRequest request, RefusalCode code, std::string text) {
  log_.debug("session {}: join refused: {}", id, text);
  sendTo(id, JoinRefused{request, code, std::move(text)});
}

Room& LobbyService::openRoom(Lobby& lobby, const std::string& name, uint8_t maxPlayers) {
  auto& room = lobby.rooms[name];
  room = std::make_unique<Room>(name, lobby.key, maxPlayers, settings_, outbox_, log_);
  log_.debug("room {}: created for {} players", name, maxPlayers);
  return *room;
}

void LobbyService::join(SessionId id, Player& p, JoinRequest request, const std::string& name,
                        uint8_t maxPlayers) {
  if (p.room != nullptr) {
    refuseJoin(id, request, RefusalCode::NotAllowedNow, "already in room " + p.room->name());
    return;
  }
  const bool creates = request == JoinRequest::Create || request == JoinRequest::RandomOrCreate;
  if (creates && maxPlayers > settings_.maxPlayersPerRoom) {
    refuseJoin(id, request, RefusalCode::InvalidValue,
               "at most " + std::to_string(settings_.maxPlayersPerRoom) + " players a room");
    return;
  }
  Lobby& lobby = lobbies_[p.lobbyKey];
  std::string roomName = name;
  bool created = false;
  switch (request) {
    case JoinRequest::Create:
      switch (directory_.createRoom(p.lobby, name, maxPlayers)) {
        case CreateOutcome::NameTaken:
          refuseJoin(id, request, RefusalCode::RoomExists, "room " + name + " exists");
          return;
        case CreateOutcome::TooManyRooms:
          refuseJoin(id, request, RefusalCode::TooManyRooms, "the service is full");
          return;
        case CreateOutcome::Created:
          created = true;
          break;
      }
      break;
    case JoinRequest::RandomOrCreate: {
      using Outcome = JoinOrCreateResult::Outcome;
      JoinOrCreateResult result = directory_.takeRandomSeatOrCreate(p.lobby, name, maxPlayers);
      switch (result.outcome) {
        case Outcome::NameTaken:
          refuseJoin(id, request, RefusalCode::RoomExists, "no open room, and room " + name + " exists");
          return;
        case Outcome::TooManyRooms:
          refuseJoin(id, request, RefusalCode::TooManyRooms, "no open room, and the service is full");
          return;
        case Outcome::Created:
          created = true;
          break;
        case Outcome::Joined:
          break;
      }
      roomName = std::move(result.room);
      break;
    }
    case JoinRequest::Random: {
      auto picked = directory_.takeRandomSeat(p.lobby);
      if (!picked) {
        refuseJoin(id, request, RefusalCode::NoOpenRoom, "no open room with space");
        return;
      }
      roomName = *picked;
      break;
    }
    case JoinRequest::ByName:
      switch (directory_.takeSeat(p.lobby, name)) {
        case SeatOutcome::NotFound:
          refuseJoin(id, request, RefusalCode::RoomNotFound, "no room " + name);
          return;
        case SeatOutcome::Full:
          refuseJoin(id, request, RefusalCode::RoomFull, "room " + name + " is full");
          return;
        case SeatOutcome::Closed:
          refuseJoin(id, request, RefusalCode::RoomFull, "room " + name + " is closed");
          return;
        case SeatOutcome::Taken:
          break;
      }
      break;
  }
  Room* room = nullptr;
  if (created) {
    room = &openRoom(lobby, roomName, maxPlayers);
  } else if (auto found = lobby.rooms.find(roomName); found != lobby.rooms.end()) {
    room = found->second.get();
  } else {
    // The directory lists a room this node does not host: give the seat back.
    directory_.releaseSeat(p.lobby, roomName);
    refuseJoin(id, request, RefusalCode::RoomNotFound, "room " + roomName + " is not on this node");
    return;
  }
  lobby.listeners.erase(id);
  p.room = room;
  p.actor = room->join(id, p.name, created);
  lobby.listChanged = true;
}

void LobbyService::leaveRoom(SessionId id, Player& p, bool tellPeer) {
  Room* room = p.room;
  room->leave(p.actor);
  p.room = nullptr;
  p.actor = 0;
  directory_.releaseSeat(room->lobby(), room->name());
  auto lobby = lobbies_.find(p.lobbyKey);
  if (lobby != lobbies_.end()) {
    if (room->memberCount() == 0) {
      log_.debug("room {}: closed, last member left", room->name());
      if (room->storedBytes() > 0) roomsClosed_ = true;
      lobby->second.rooms.erase(room->name());
    }
    if (p.listening) lobby->second.listeners.insert(id);
    lobby->second.listChanged = true;
  }
  if (tellPeer) sendTo(id, RoomLeft{});
}

void LobbyService::publishStats() {
  for (auto& [key, lobby] : lobbies_) {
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

size_t LobbyService::roomCount() const {
  size_t n = 0;
  for (const auto& [key, lobby] : lobbies_) n += lobby.rooms.size();
  return n;
}

size_t LobbyService::storedBytes() const {
  size_t n = 0;
  for (const auto& [key, lobby] : lobbies_) {
    for (const auto& [name, room] : lobby.rooms) n += room->storedBytes();
  }
  return n;
}

bool LobbyService::takeRoomsClosed() {
  return std::exchange(roomsClosed_, false);
}

std::string LobbyService::checkInvariants() const {
  if (directory_.playersOnService() != sessions_.size()) return "the directory counts players wrongly";
  std::unordered_map<const Room*, size_t> seated;
  for (const auto& [id, p] : sessions_) {
    if (p.room != nullptr) ++seated[p.room];
    auto lobby = lobbies_.find(p.lobbyKey);
    if (lobby == lobbies_.end() || !lobby->second.sessions.contains(id)) return "a player outside its lobby";
    if (lobby->second.listeners.contains(id) && p.room != nullptr)
      return "a player in a room gets the room list";
  }
  for (const auto& [key, lobby] : lobbies_) {
    if (lobby.sessions.empty() && lobby.rooms.empty()) return "an empty lobby is kept";
    const auto listed = directory_.listRooms(lobby.key, SIZE_MAX);
    if (listed.size() != lobby.rooms.size()) {
      return "the directory lists " + std::to_string(listed.size()) + " rooms, the node hosts " +
             std::to_string(lobby.rooms.size());
    }
    for (const DirectoryRoom& r : listed) {
      auto room = lobby.rooms.find(r.name);
      if (room == lobby.rooms.end()) return "the directory lists room " + r.name + ", which is gone";
      if (static_cast<size_t>(r.players) != room->second->memberCount()) {
        return "room " + r.name + ": the directory counts " + std::to_string(r.players) +
               " players, the room " + std::to_string(room->second->memberCount());
      }
    }
    for (const auto& [name, room] : lobby.rooms) {
      if (room->memberCount() == 0) return "room " + name + " is kept without members";
      if (seated[room.get()] != room->memberCount()) return "room " + name + ": members and players disagree";
      if (std::string problem = room->checkInvariants(); !problem.empty()) return problem;
    }
  }
  return "";
}

}  // namespace quelmo::server
