#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <spdlog/logger.h>

#include "protocol/message_codec.h"
#include "server/room.h"
#include "server/room_directory.h"
#include "server/server_settings.h"

namespace quelmo::server {

// The lobbies and rooms of one node, without the transport: sessions are numbers, messages go out
// through the outbox. The Server hands it greeted sessions and their decoded, rate-checked lobby and
// room messages; the room-logic fuzzer drives it directly. Seats are taken and given back through the
// directory, which may be shared by several nodes; the rooms themselves live here.
class LobbyService {
 public:
  LobbyService(const ServerSettings& settings, RoomDirectory& directory, RoomOutbox& outbox,
               spdlog::logger& log);
  ~LobbyService();
  LobbyService(const LobbyService&) = delete;
  LobbyService& operator=(const LobbyService&) = delete;

  // A session's player here; what it holds is the service's own.
  struct Player {
    LobbyKey lobby;
    std::string lobbyKey;
    std::string name;
    bool listening = false;  // asked for the lobby: gets the room list while outside a room
    Room* room = nullptr;
    uint32_t actor = 0;
    bool joining = false;  // a seat was asked of the directory and not yet answered
    std::chrono::steady_clock::time_point joinStarted;
  };

  // A session that said Hello: it counts as a player of its lobby (application id + game version) and
  // is told the counts. The player stays where it is until remove(session).
  Player& enter(SessionId session, LobbyKey lobby, std::string playerName);
  // The session ends: out of its room (its objects go on every member) and its lobby.
  void remove(SessionId session);
  bool contains(SessionId session) const { return sessions_.contains(session); }
  bool inRoom(SessionId session) const;
  size_t playerCount() const { return sessions_.size(); }

  // Handles a lobby or room message of a session (Hello and Ping are the transport's). Returns false
  // when it broke a rule; violation() says which, and the caller counts it towards a flood.
  bool handle(SessionId session, protocol::Message&& message);
  // The same for the session's player as enter() returned it, without looking it up.
  bool handle(SessionId session, Player& player, protocol::Message&& message);
  const std::string& violation() const { return violation_; }

  // Called with the seconds from a join request to its answer (seated, refused or redirected).
  void setJoinObserver(std::function<void(double)> observer) { joinAnswered_ = std::move(observer); }
  // Rooms hosted here with their member counts, for the status page.
  std::vector<std::pair<std::string, size_t>> roomMembers() const;

  // Sends the counts and room lists that changed since the last call.
  void publishStats();

  size_t roomCount() const;
  // Bytes all rooms keep for late joiners.
  size_t storedBytes() const;
  // True once after a room with stored state has closed (the server hands memory back then).
  bool takeRoomsClosed();
  // What is wrong with the bookkeeping of lobbies, rooms and directory, or empty. Walks everything.
  std::string checkInvariants() const;

 private:
  struct Lobby {
    LobbyKey key;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
    std::unordered_set<SessionId> sessions;   // every player of this lobby key
    std::unordered_set<SessionId> listeners;  // in the lobby and not in a room: they get the room list
    protocol::ServiceStats lastStats{UINT32_MAX, 0, 0};
    protocol::RoomList lastList;
    bool listChanged = true;
  };

  void joinLobby(SessionId id, Player& p);
  void join(SessionId id, Player& p, protocol::JoinRequest request, const std::string& name,
            uint8_t maxPlayers, uint64_t reservation = 0);
  void seatAnswered(SessionId id, protocol::JoinRequest request, const LobbyKey& lobby, uint8_t maxPlayers,
                    SeatGrant grant);
  void refuseJoin(SessionId id, protocol::JoinRequest request, protocol::RefusalCode code, std::string text);
  void leaveRoom(SessionId id, Player& p, bool tellPeer);
  Room& openRoom(Lobby& lobby, const std::string& name, uint8_t maxPlayers);
  protocol::ServiceStats statsFor(const Lobby& lobby) const;
  protocol::RoomList roomListFor(const Lobby& lobby) const;
  void sendTo(SessionId id, const protocol::Message& message);
  void sendToMany(const std::unordered_set<SessionId>& ids, const protocol::Message& message);
  bool refuse(SessionId id, protocol::MessageType type, protocol::RefusalCode code, std::string text);

  const ServerSettings& settings_;
  RoomDirectory& directory_;
  RoomOutbox& outbox_;
  spdlog::logger& log_;
  std::unordered_map<SessionId, Player> sessions_;
  std::unordered_map<std::string, Lobby> lobbies_;
  std::string violation_;
  bool roomsClosed_ = false;
  std::function<void(double)> joinAnswered_;
};

}  // namespace quelmo::server
