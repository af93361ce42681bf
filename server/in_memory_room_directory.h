#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/room_directory.h"

namespace quelmo::server {

// The directory of a single node.
class InMemoryRoomDirectory final : public RoomDirectory {
 public:
  explicit InMemoryRoomDirectory(size_t maxRooms) : maxRooms_(maxRooms) {}

  CreateOutcome createRoom(const LobbyKey& lobby, std::string_view name, int maxPlayers) override;
  std::optional<std::string> takeRandomSeat(const LobbyKey& lobby) override;
  SeatOutcome takeSeat(const LobbyKey& lobby, std::string_view name) override;
  JoinOrCreateResult takeRandomSeatOrCreate(const LobbyKey& lobby, std::string_view name,
                                            int maxPlayers) override;
  void releaseSeat(const LobbyKey& lobby, std::string_view name) override;
  void setOpen(const LobbyKey& lobby, std::string_view name, bool open) override;
  std::vector<DirectoryRoom> listRooms(const LobbyKey& lobby, size_t limit) const override;
  LobbyCounts lobbyCounts(const LobbyKey& lobby) const override;
  void setConnectedPlayers(size_t count) override { connected_ = count; }
  size_t playersOnService() const override { return connected_; }

 private:
  // Rooms in creation order. A lobby holds at most a few thousand rooms and joins are rare next to
  // room traffic, so linear scans beat keeping a second index in step.
  using Rooms = std::vector<DirectoryRoom>;
  static std::string keyOf(const LobbyKey& lobby) { return lobby.appId + '\n' + lobby.gameVersion; }
  DirectoryRoom* find(const LobbyKey& lobby, std::string_view name);

  size_t maxRooms_;
  size_t roomCount_ = 0;
  size_t connected_ = 0;
  std::map<std::string, Rooms> lobbies_;
};

}  // namespace quelmo::server
