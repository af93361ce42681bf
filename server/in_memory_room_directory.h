#pragma once

#include <map>
#include <string_view>
#include <string>
#include <vector>

#include "server/room_directory.h"

namespace quelmo::server {

// The directory of a single node.
class InMemoryRoomDirectory final : public RoomDirectory {
 public:
  explicit InMemoryRoomDirectory(size_t maxRooms) : maxRooms_(maxRooms) {}

  // Answers at once, through `done`, before it returns.
  void takeSeat(const LobbyKey& lobby, const SeatRequest& request, SeatDone done) override;
  void releaseSeat(const LobbyKey& lobby, std::string_view name) override;
  void setOpen(const LobbyKey& lobby, std::string_view name, bool open) override;
  std::vector<DirectoryRoom> listRooms(const LobbyKey& lobby, size_t limit) const override;
  LobbyCounts lobbyCounts(const LobbyKey& lobby) const override;
  void setConnectedPlayers(size_t count) override { connected_ = count; }
  size_t playersOnService() const override { return connected_; }
  const std::string& node() const override { return node_; }

 private:
  // Rooms in creation order. A lobby holds at most a few thousand rooms and joins are rare next to
  // room traffic, so linear scans beat keeping a second index in step.
  using Rooms = std::vector<DirectoryRoom>;
  static std::string keyOf(const LobbyKey& lobby) { return lobby.appId + '\n' + lobby.gameVersion; }
  DirectoryRoom* find(const LobbyKey& lobby, std::string_view name);
  SeatGrant create(const LobbyKey& lobby, const std::string& name, int maxPlayers);
  SeatGrant take(const LobbyKey& lobby, const std::string& name);
  SeatGrant takeRandom(const LobbyKey& lobby);

  size_t maxRooms_;
  size_t roomCount_ = 0;
  size_t connected_ = 0;
  std::string node_;
  std::map<std::string, Rooms> lobbies_;
};

}  // namespace quelmo::server
