#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/messages.h"

namespace quelmo::server {

// Application id and game version together name one lobby: peers of different ones never meet.
struct LobbyKey {
  std::string appId;
  std::string gameVersion;
  friend bool operator==(const LobbyKey&, const LobbyKey&) = default;
};

struct DirectoryRoom {
  std::string name;
  int players = 0;  // members, and seats held for players on their way from another node
  int maxPlayers = 0;
  bool open = true;
  std::string node;  // the public address of the node hosting it; empty for a single node's directory
};

struct LobbyCounts {
  size_t rooms = 0;
  size_t playersInRooms = 0;
};

// A seat asked for by a join. `kind` is the join's: Random takes a seat in the oldest open room with
// space, Create lists `room` anew, ByName takes a seat in `room` (with a reservation another node made
// for this player, if it is not 0), RandomOrCreate is Random or else Create, in one atomic step.
struct SeatRequest {
  protocol::JoinRequest kind = protocol::JoinRequest::ByName;
  std::string room;
  int maxPlayers = 0;
  uint64_t reservation = 0;
};

struct SeatGrant {
  enum class Outcome {
    Joined,        // a seat in `room` (here, or reserved on `node`)
    Created,       // `room` listed anew on this node with the seat taken
    NoOpenRoom,    // Random: no open room with space
    NotFound,
    Full,
    Closed,
    NameTaken,
    TooManyRooms,
    Unavailable,   // the directory could not be asked
  };
  Outcome outcome = Outcome::Joined;
  std::string room;
  // The node hosting the room when it is not this one: the seat is then held there under `reservation`
  // for a short while, and the player is sent there.
  std::string node;
  uint64_t reservation = 0;
};

// Where rooms are listed and their seats counted, for one node or for many sharing it. Every seat
// change is one atomic step, so concurrent joins can never put more than a room's maximum into it. The
// rooms themselves (members, objects, calls) live on the node that hosts them.
//
// Everything is called on the node's loop thread. takeSeat answers through `done`: at once for a
// directory in memory, or from runCompletions() on the loop thread when a shared one had to be asked
// (the loop never waits for it). Lists and counts may then be a moment old.
class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;

  using SeatDone = std::function<void(SeatGrant)>;
  virtual void takeSeat(const LobbyKey& lobby, const SeatRequest& request, SeatDone done) = 0;
  // Gives a seat of a room on this node back; the room's last seat removes the room.
  virtual void releaseSeat(const LobbyKey& lobby, std::string_view name) = 0;
  // Closed rooms take no new seats but stay listed.
  virtual void setOpen(const LobbyKey& lobby, std::string_view name, bool open) = 0;
  // Calls the `done` of answered takeSeat requests. The Server calls it every loop turn.
  virtual void runCompletions() {}

  // The first `limit` rooms of the lobby in creation order.
  virtual std::vector<DirectoryRoom> listRooms(const LobbyKey& lobby, size_t limit) const = 0;
  virtual LobbyCounts lobbyCounts(const LobbyKey& lobby) const = 0;

  // Players connected to this node, and to the whole service (every node's sum).
  virtual void setConnectedPlayers(size_t count) = 0;
  virtual size_t playersOnService() const = 0;

  // This node's address in the rooms' `node`; empty for a single node.
  virtual const std::string& node() const = 0;
};

}  // namespace quelmo::server
