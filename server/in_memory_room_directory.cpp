#include "server/in_memory_room_directory.h"

#include <algorithm>

namespace quelmo::server {

DirectoryRoom* InMemoryRoomDirectory::find(const LobbyKey& lobby, std::string_view name) {
  auto it = lobbies_.find(keyOf(lobby));
  if (it == lobbies_.end()) return nullptr;
  for (DirectoryRoom& room : it->second) {
    if (room.name == name) return &room;
  }
  return nullptr;
}

CreateOutcome InMemoryRoomDirectory::createRoom(const LobbyKey& lobby, std::string_view name,
                                                int maxPlayers) {
  if (find(lobby, name) != nullptr) return CreateOutcome::NameTaken;
  if (roomCount_ >= maxRooms_) return CreateOutcome::TooManyRooms;
  lobbies_[keyOf(lobby)].push_back(DirectoryRoom{std::string(name), 1, maxPlayers, true});
  ++roomCount_;
  return CreateOutcome::Created;
}

std::optional<std::string> InMemoryRoomDirectory::takeRandomSeat(const LobbyKey& lobby) {
  auto it = lobbies_.find(keyOf(lobby));
  if (it == lobbies_.end()) return std::nullopt;
  for (DirectoryRoom& room : it->second) {
    if (room.open && room.players < room.maxPlayers) {
      ++room.players;
      return room.name;
    }
  }
  return std::nullopt;
}

JoinOrCreateResult InMemoryRoomDirectory::takeRandomSeatOrCreate(const LobbyKey& lobby, std::string_view name,
                                                                 int maxPlayers) {
  // One thread serves a node's directory, so the two steps cannot interleave with another request.
  using Outcome = JoinOrCreateResult::Outcome;
  if (auto seat = takeRandomSeat(lobby)) return {Outcome::Joined, std::move(*seat)};
  switch (createRoom(lobby, name, maxPlayers)) {
    case CreateOutcome::Created:
      return {Outcome::Created, std::string(name)};
    case CreateOutcome::NameTaken:
      return {Outcome::NameTaken, std::string(name)};
    case CreateOutcome::TooManyRooms:
      break;
  }
  return {Outcome::TooManyRooms, std::string(name)};
}

SeatOutcome InMemoryRoomDirectory::takeSeat(const LobbyKey& lobby, std::string_view name) {
  DirectoryRoom* room = find(lobby, name);
  if (room == nullptr) return SeatOutcome::NotFound;
  if (!room->open) return SeatOutcome::Closed;
  if (room->players >= room->maxPlayers) return SeatOutcome::Full;
  ++room->players;
  return SeatOutcome::Taken;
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
