#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::server {

// Application id and game version together name one lobby: peers of different ones never meet.
struct LobbyKey {
  std::string appId;
  std::string gameVersion;
  friend bool operator==(const LobbyKey&, const LobbyKey&) = default;
};

struct DirectoryRoom {
  std::string name;
  int players = 0;
  int maxPlayers = 0;
  bool open = true;
};

struct LobbyCounts {
  size_t rooms = 0;
  size_t playersInRooms = 0;
};

enum class CreateOutcome { Created, NameTaken, TooManyRooms };
enum class SeatOutcome { Taken, NotFound, Full, Closed };

// What takeRandomSeatOrCreate did: took a seat in `room`, or listed `room` anew with the seat taken.
struct JoinOrCreateResult {
  enum class Outcome { Joined, Created, NameTaken, TooManyRooms } outcome = Outcome::Joined;
  std::string room;
};

// Where rooms are listed and their seats counted, for one node or for many sharing it. Every seat
// change is one atomic step, so concurrent joins can never put more than a room's maximum into it. The
// rooms themselves (members, objects, calls) live on the node that hosts them.
class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;

  // Lists a new room with its creator's seat taken.
  virtual CreateOutcome createRoom(const LobbyKey& lobby, std::string_view name, int maxPlayers) = 0;
  // Takes a seat in an open room with space (the oldest such room, so rooms fill up); nullopt if none.
  virtual std::optional<std::string> takeRandomSeat(const LobbyKey& lobby) = 0;
  virtual SeatOutcome takeSeat(const LobbyKey& lobby, std::string_view name) = 0;
  // takeRandomSeat, or createRoom(name, maxPlayers) when no room has a free seat, as one atomic step:
  // two players who ask at the same moment end up in one room.
  virtual JoinOrCreateResult takeRandomSeatOrCreate(const LobbyKey& lobby, std::string_view name,
                                                    int maxPlayers) = 0;
  // Gives a seat back; the room's last seat removes the room.
  virtual void releaseSeat(const LobbyKey& lobby, std::string_view name) = 0;
  // Closed rooms take no new seats but stay listed.
  virtual void setOpen(const LobbyKey& lobby, std::string_view name, bool open) = 0;

  // The first `limit` rooms of the lobby in creation order.
  virtual std::vector<DirectoryRoom> listRooms(const LobbyKey& lobby, size_t limit) const = 0;
  virtual LobbyCounts lobbyCounts(const LobbyKey& lobby) const = 0;

  // Players connected to this node, and to the whole service (every node's sum).
  virtual void setConnectedPlayers(size_t count) = 0;
  virtual size_t playersOnService() const = 0;
};

}  // namespace quelmo::server
