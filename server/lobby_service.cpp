/*
 * Tracks which session is in which lobby and room, and keeps that in step with the seat counts of
 * the directory. A session enters, then its messages go through handle(): joins ask the directory
 * for a seat and finish in seatAnswered(), which may run before or after join() returns, while
 * other room messages pass to the Room itself. leaveRoom() undoes a join on both sides, and
 * remove() ends the session. Changes to room lists are only marked when they happen;
 * publishStats() sends them later, so it has to be called regularly.
 */
#include "server/lobby_service.h"

#include <algorithm>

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
  // The outbox takes a list of receivers, so a single one is passed as an array of one.
  outbox_.deliver(to, channelOf(message), bytes.value());
}

void LobbyService::sendToMany(const std::unordered_set<SessionId>& ids, const Message& message) {
  if (ids.empty()) return;
  std::vector<SessionId> to(ids.begin(), ids.end());
  // The message is encoded once and the same bytes go to every receiver. Unlike in sendTo(), a
  // failed encoding is dropped without a log line.
  auto bytes = encodeMessage(message);
  if (bytes.ok()) outbox_.deliver(to, channelOf(message), bytes.value());
}

bool LobbyService::refuse(SessionId id, MessageType type, RefusalCode code, std::string text) {
  // The violation is built first, because the text is moved into the message on the next line.
  violation_ = std::string(messageName(type)) + ": " + text;
  sendTo(id, Refusal{type, code, 0, std::move(text)});
  return false;
}

LobbyService::Player& LobbyService::enter(SessionId id, LobbyKey key, std::string playerName) {
  // References to elements of an unordered_map survive rehashing, which is why the caller may keep
  // the returned Player until remove().
  Player& p = sessions_[id];
  p.lobby = std::move(key);
  p.lobbyKey = p.lobby.appId + '\n' + p.lobby.gameVersion;
  p.name = std::move(playerName);
  Lobby& lobby = lobbies_[p.lobbyKey];
  lobby.key = p.lobby;
  lobby.sessions.insert(id);
  // The directory learns of the new session before the counts are read, so the newcomer is
  // included in the figures it receives.
  directory_.setConnectedPlayers(sessions_.size());
  sendTo(id, statsFor(lobby));
  return p;
}

void LobbyService::remove(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Player& p = it->second;
  // This has to come before the listener is erased below: leaveRoom() puts a listening session
  // back among the listeners, and the id would otherwise stay there after the session is gone.
  if (p.room != nullptr) leaveRoom(id, p, false);
  if (auto lobby = lobbies_.find(p.lobbyKey); lobby != lobbies_.end()) {
    lobby->second.sessions.erase(id);
    lobby->second.listeners.erase(id);
    if (lobby->second.sessions.empty() && lobby->second.rooms.empty()) lobbies_.erase(lobby);
  }
  // `p` refers into this entry, so it goes last. A join still waiting for its answer finds no
  // session in seatAnswered(), which then gives the seat back.
  sessions_.erase(it);
  directory_.setConnectedPlayers(sessions_.size());
}

bool LobbyService::inRoom(SessionId id) const {
  auto it = sessions_.find(id);
  return it != sessions_.end() && it->second.room != nullptr;
}

bool LobbyService::handle(SessionId id, Message&& message) {
  auto it = sessions_.find(id);
  return it != sessions_.end() && handle(id, it->second, std::move(message));
}

bool LobbyService::handle(SessionId id, Player& p, Message&& message) {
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
    case MessageType::JoinReserved: {
      const auto& m = std::get<JoinReserved>(message);
      // A reserved join is a join by name that also hands its reservation to the directory; the
      // other joins pass 0.
      join(id, p, JoinRequest::ByName, m.name, 0, m.reservation);
      return true;
    }
    case MessageType::JoinOrCreateRoom: {
      const auto& m = std::get<JoinOrCreateRoom>(message);
      join(id, p, JoinRequest::RandomOrCreate, m.name, m.maxPlayers);
      return true;
    }
    case MessageType::LeaveRoom:
      if (p.room == nullptr) {
        // Sent directly and not through refuse(), so a surplus leave is answered but does not
        // count as a broken rule.
        sendTo(id, Refusal{type, RefusalCode::NotAllowedNow, 0, "not in a room"});
        return true;
      }
      leaveRoom(id, p, true);
      return true;
    case MessageType::SetPlayerName:
      // The name is stored before the message is moved on, and also outside a room, so that the
      // next join uses it. The room's verdict on the message is ignored here.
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
  // The room keeps its own violation text; it is copied so that violation() answers for both
  // sources.
  violation_ = p.room->lastViolation();
  return false;
}

ServiceStats LobbyService::statsFor(const Lobby& lobby) const {
  LobbyCounts counts = directory_.lobbyCounts(lobby.key);
  // The first figure covers the whole service, the other two only this lobby.
  return ServiceStats{static_cast<uint32_t>(directory_.playersOnService()),
                      static_cast<uint32_t>(counts.playersInRooms), static_cast<uint32_t>(counts.rooms)};
}

RoomList LobbyService::roomListFor(const Lobby& lobby) const {
  RoomList list;
  // The total comes from the counts, not from the list, because the list stops at
  // kMaxRoomListEntries and the total may be larger.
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
  // The flag outlives a stay in a room, while membership in `listeners` does not; leaveRoom() uses
  // the flag to restore the membership.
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
  // The Room lives on the heap, so the returned reference and the pointers in Player stay valid
  // when the map rehashes. They end when leaveRoom() erases the room.
  room = std::make_unique<Room>(name, lobby.key, maxPlayers, settings_, outbox_, log_);
  log_.debug("room {}: created for {} players", name, maxPlayers);
  return *room;
}

void LobbyService::join(SessionId id, Player& p, JoinRequest request, const std::string& name,
                        uint8_t maxPlayers, uint64_t reservation) {
  if (p.room != nullptr) {
    refuseJoin(id, request, RefusalCode::NotAllowedNow, "already in room " + p.room->name());
    return;
  }
  // One join at a time: a second request before the answer could take two seats for one player.
  if (p.joining) {
    refuseJoin(id, request, RefusalCode::NotAllowedNow, "a join is under way");
    return;
  }
  // Only requests that may create a room carry a size to check; the others pass 0.
  const bool creates = request == JoinRequest::Create || request == JoinRequest::RandomOrCreate;
  if (creates && maxPlayers > settings_.maxPlayersPerRoom) {
    refuseJoin(id, request, RefusalCode::InvalidValue,
               "at most " + std::to_string(settings_.maxPlayersPerRoom) + " players a room");
    return;
  }
  // Set before the directory is asked, since it may answer inside takeSeat(), and seatAnswered()
  // treats an answer for a session that is not joining as a late one.
  p.joining = true;
  p.joinStarted = std::chrono::steady_clock::now();
  // The callback keeps its own copy of the key, so a seat can be given back even when the session
  // has gone. It also holds `this`, so the service must outlive every unanswered request.
  const LobbyKey lobby = p.lobby;
  // `p` may be gone by the time a shared directory answers: the session is looked up again then.
  directory_.takeSeat(lobby, SeatRequest{request, name, maxPlayers, reservation},
                      [this, id, request, lobby, maxPlayers](SeatGrant grant) {
                        seatAnswered(id, request, lobby, maxPlayers, std::move(grant));
                      });
}

void LobbyService::seatAnswered(SessionId id, JoinRequest request, const LobbyKey& key, uint8_t maxPlayers,
                                SeatGrant grant) {
  using Outcome = SeatGrant::Outcome;
  // A grant without a node name means this node; the in-memory directory answers that way.
  const bool here = grant.node.empty() || grant.node == directory_.node();
  const bool seated = grant.outcome == Outcome::Created || grant.outcome == Outcome::Joined;
  auto it = sessions_.find(id);
  if (it == sessions_.end() || !it->second.joining) {
    // The player left while the directory was asked: a seat taken here goes back (one reserved on
    // another node lapses there).
    if (seated && here) directory_.releaseSeat(key, grant.room);
    return;
  }
  Player& p = it->second;
  // Cleared ahead of every outcome, so that a refused or redirected player can ask again.
  p.joining = false;
  if (joinAnswered_) {
    joinAnswered_(std::chrono::duration<double>(std::chrono::steady_clock::now() - p.joinStarted).count());
  }
  const std::string& name = grant.room;
  // Every refusal returns from within the switch; only Created and Joined continue below. For a
  // request that may also create, NameTaken and TooManyRooms mean that the search for an open room
  // had already failed, and the text says so.
  switch (grant.outcome) {
    case Outcome::NameTaken:
      refuseJoin(id, request, RefusalCode::RoomExists,
                 request == JoinRequest::Create ? "room " + name + " exists"
                                                : "no open room, and room " + name + " exists");
      return;
    case Outcome::TooManyRooms:
      refuseJoin(id, request, RefusalCode::TooManyRooms,
                 request == JoinRequest::Create ? "the service is full" : "no open room, and the service is full");
      return;
    case Outcome::NoOpenRoom:
      refuseJoin(id, request, RefusalCode::NoOpenRoom, "no open room with space");
      return;
    case Outcome::NotFound:
      refuseJoin(id, request, RefusalCode::RoomNotFound, "no room " + name);
      return;
    case Outcome::Full:
      refuseJoin(id, request, RefusalCode::RoomFull, "room " + name + " is full");
      return;
    case Outcome::Closed:
      // Full and Closed share one refusal code; only the text tells them apart.
      refuseJoin(id, request, RefusalCode::RoomFull, "room " + name + " is closed");
      return;
    case Outcome::Unavailable:
      refuseJoin(id, request, RefusalCode::DirectoryUnavailable, "the room directory cannot be reached");
      return;
    case Outcome::Created:
    case Outcome::Joined:
      break;
  }
  if (!here) {
    log_.debug("session {}: room {} is on node {}; redirected", id, name, grant.node);
    // The player gets no room here: it stays in its lobby, and a listener keeps getting the room
    // list.
    sendTo(id, JoinRedirect{request, name, grant.node, grant.reservation});
    return;
  }
  Lobby& lobby = lobbies_[p.lobbyKey];
  const bool created = grant.outcome == Outcome::Created;
  Room* room = nullptr;
  // Created means that the directory has the room but no Room object exists yet. Joined expects
  // one that an earlier Created opened on this node.
  if (created) {
    room = &openRoom(lobby, name, maxPlayers);
  } else if (auto found = lobby.rooms.find(name); found != lobby.rooms.end()) {
    room = found->second.get();
  } else {
    // The directory lists a room this node does not host: give the seat back.
    directory_.releaseSeat(p.lobby, name);
    refuseJoin(id, request, RefusalCode::RoomNotFound, "room " + name + " is not on this node");
    return;
  }
  // A player in a room must not be among the listeners, which checkInvariants() verifies.
  lobby.listeners.erase(id);
  p.room = room;
  p.actor = room->join(id, p.name, created);
  lobby.listChanged = true;
}

void LobbyService::leaveRoom(SessionId id, Player& p, bool tellPeer) {
  // Needs a player that is in a room. The pointer is kept aside because p.room is cleared before
  // the room's name, lobby and member count are read.
  Room* room = p.room;
  room->leave(p.actor);
  p.room = nullptr;
  p.actor = 0;
  directory_.releaseSeat(room->lobby(), room->name());
  auto lobby = lobbies_.find(p.lobbyKey);
  if (lobby != lobbies_.end()) {
    if (room->memberCount() == 0) {
      log_.debug("room {}: closed, last member left", room->name());
      // Asked before the erase, which destroys the Room. The flag stays set until
      // takeRoomsClosed() collects it.
      if (room->storedBytes() > 0) roomsClosed_ = true;
      lobby->second.rooms.erase(room->name());
    }
    if (p.listening) lobby->second.listeners.insert(id);
    lobby->second.listChanged = true;
  }
  // remove() passes false, as its session is ending.
  if (tellPeer) sendTo(id, RoomLeft{});
}

void LobbyService::publishStats() {
  for (auto& [key, lobby] : lobbies_) {
    ServiceStats stats = statsFor(lobby);
    // lastStats starts with UINT32_MAX players, a count no real lobby reaches, so the first pass
    // sends the figures.
    if (!(stats == lobby.lastStats)) {
      lobby.lastStats = stats;
      sendToMany(lobby.sessions, stats);
    }
    // Other nodes change a shared directory's list too: a list that differs from the last one sent
    // goes out as well.
    RoomList list = roomListFor(lobby);
    // The flag catches what a comparison misses: if one of 3 players leaves and another joins
    // between two calls, the lists are equal, yet the list is sent.
    if (lobby.listChanged || !(list == lobby.lastList)) {
      lobby.listChanged = false;
      sendToMany(lobby.listeners, list);
      // Moved only after sending, since the list is still needed for the message.
      lobby.lastList = std::move(list);
    }
  }
}

size_t LobbyService::roomCount() const {
  size_t n = 0;
  for (const auto& [key, lobby] : lobbies_) n += lobby.rooms.size();
  return n;
}

std::vector<std::pair<std::string, size_t>> LobbyService::roomMembers() const {
  std::vector<std::pair<std::string, size_t>> rooms;
  for (const auto& [key, lobby] : lobbies_) {
    for (const auto& [name, room] : lobby.rooms) rooms.emplace_back(name, room->memberCount());
  }
  // The maps have no fixed order, so sorting by name, then by member count, keeps the result
  // stable. Lobbies may use the same room name, so a name can appear more than once.
  std::sort(rooms.begin(), rooms.end());
  return rooms;
}

size_t LobbyService::storedBytes() const {
  size_t n = 0;
  for (const auto& [key, lobby] : lobbies_) {
    for (const auto& [name, room] : lobby.rooms) n += room->storedBytes();
  }
  return n;
}

bool LobbyService::takeRoomsClosed() {
  // Reads and clears in one step; several rooms closed since the last call give a single true.
  return std::exchange(roomsClosed_, false);
}

std::string LobbyService::checkInvariants() const {
  if (directory_.playersOnService() != sessions_.size()) return "the directory counts players wrongly";
  // Counts the members of each room from the players' side, to be compared with the room's own
  // count further down.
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
    auto listed = directory_.listRooms(lobby.key, SIZE_MAX);
    // A shared directory also lists rooms of other nodes; only those without a node name or with
    // this node's are expected in lobby.rooms.
    std::erase_if(listed, [&](const DirectoryRoom& r) { return !r.node.empty() && r.node != directory_.node(); });
    if (listed.size() != lobby.rooms.size()) {
      return "the directory lists " + std::to_string(listed.size()) + " rooms, the node hosts " +
             std::to_string(lobby.rooms.size());
    }
    // The sizes are equal at this point, so finding every listed name among the hosted rooms also
    // shows that no hosted room is unlisted, as long as names are listed once.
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
      // A room that no player points to reads as 0 here and fails, since empty rooms were reported
      // just above.
      if (seated[room.get()] != room->memberCount()) return "room " + name + ": members and players disagree";
      if (std::string problem = room->checkInvariants(); !problem.empty()) return problem;
    }
  }
  return "";
}

}  // namespace quelmo::server
