/*
 * Counts the seats of rooms, grouped by lobby, and answers each request on the caller's thread.
 * takeSeat() picks the way to a seat, and a grant has already counted that seat when `done` hears
 * of it. releaseSeat() is the counterpart: the last seat takes the room with it, and the last room
 * its lobby. roomCount_ spans all lobbies and has to move with each room added or erased, as the
 * room limit is checked against it.
 */
#include "server/in_memory_room_directory.h"

#include <algorithm>

namespace quelmo::server {

// The pointer leads into the lobby's vector, so it holds only until a room is next added to or
// erased from that lobby.
DirectoryRoom* InMemoryRoomDirectory::find(const LobbyKey& lobby, std::string_view name) {
  auto it = lobbies_.find(keyOf(lobby));
  if (it == lobbies_.end()) return nullptr;
  for (DirectoryRoom& room : it->second) {
    if (room.name == name) return &room;
  }
  return nullptr;
}

SeatGrant InMemoryRoomDirectory::create(const LobbyKey& lobby, const std::string& name, int maxPlayers) {
  using Outcome = SeatGrant::Outcome;
  if (find(lobby, name) != nullptr) return {Outcome::NameTaken, name, {}, 0};
  if (roomCount_ >= maxRooms_) return {Outcome::TooManyRooms, name, {}, 0};
  // The creator's seat is counted here, so a new room starts at 1 player and needs no take() after
  // it.
  lobbies_[keyOf(lobby)].push_back(DirectoryRoom{name, 1, maxPlayers, true, {}});
  ++roomCount_;
  return {Outcome::Created, name, {}, 0};
}

SeatGrant InMemoryRoomDirectory::takeRandom(const LobbyKey& lobby) {
  auto it = lobbies_.find(keyOf(lobby));
  if (it != lobbies_.end()) {
    // The first fit in creation order wins, so older rooms fill up first: of open rooms at 4/4,
    // 2/4 and 1/4, the second is chosen and becomes 3/4.
    for (DirectoryRoom& room : it->second) {
      if (room.open && room.players < room.maxPlayers) {
        ++room.players;
        return {SeatGrant::Outcome::Joined, room.name, {}, 0};
      }
    }
  }
  return {SeatGrant::Outcome::NoOpenRoom, {}, {}, 0};
}

SeatGrant InMemoryRoomDirectory::take(const LobbyKey& lobby, const std::string& name) {
  using Outcome = SeatGrant::Outcome;
  DirectoryRoom* room = find(lobby, name);
  if (room == nullptr) return {Outcome::NotFound, name, {}, 0};
  if (!room->open) return {Outcome::Closed, name, {}, 0};
  if (room->players >= room->maxPlayers) return {Outcome::Full, name, {}, 0};
  ++room->players;
  return {Outcome::Joined, name, {}, 0};
}

void InMemoryRoomDirectory::takeSeat(const LobbyKey& lobby, const SeatRequest& request, SeatDone done) {
  // One thread serves a node's directory, so no other request can come between the steps of one.
  using protocol::JoinRequest;
  SeatGrant grant;
  switch (request.kind) {
    case JoinRequest::Create:
      grant = create(lobby, request.room, request.maxPlayers);
      break;
    case JoinRequest::ByName:
      grant = take(lobby, request.room);
      break;
    case JoinRequest::Random:
      grant = takeRandom(lobby);
      break;
    case JoinRequest::RandomOrCreate:
      grant = takeRandom(lobby);
      // The requested name matters only once no room has space. The result can still be NameTaken,
      // when a full or closed room already bears that name.
      if (grant.outcome == SeatGrant::Outcome::NoOpenRoom) grant = create(lobby, request.room, request.maxPlayers);
      break;
  }
  done(std::move(grant));
}

void InMemoryRoomDirectory::releaseSeat(const LobbyKey& lobby, std::string_view name) {
  auto it = lobbies_.find(keyOf(lobby));
  if (it == lobbies_.end()) return;
  Rooms& rooms = it->second;
  auto room =
      std::find_if(rooms.begin(), rooms.end(), [&](const DirectoryRoom& r) { return r.name == name; });
  if (room == rooms.end()) return;
  if (--room->players <= 0) {
    rooms.erase(room);
    --roomCount_;
    // `rooms` refers into the erased entry, so nothing may use it after this.
    if (rooms.empty()) lobbies_.erase(it);
  }
}

void InMemoryRoomDirectory::setOpen(const LobbyKey& lobby, std::string_view name, bool open) {
  if (DirectoryRoom* room = find(lobby, name)) room->open = open;
}

std::vector<DirectoryRoom> InMemoryRoomDirectory::listRooms(const LobbyKey& lobby, size_t limit) const {
  auto it = lobbies_.find(keyOf(lobby));
  if (it == lobbies_.end()) return {};
  const Rooms& rooms = it->second;
  return Rooms(rooms.begin(), rooms.begin() + static_cast<std::ptrdiff_t>(std::min(limit, rooms.size())));
}

LobbyCounts InMemoryRoomDirectory::lobbyCounts(const LobbyKey& lobby) const {
  LobbyCounts counts;
  auto it = lobbies_.find(keyOf(lobby));
  if (it == lobbies_.end()) return counts;
  counts.rooms = it->second.size();
  for (const DirectoryRoom& room : it->second) counts.playersInRooms += static_cast<size_t>(room.players);
  return counts;
}

}  // namespace quelmo::server
