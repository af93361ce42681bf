#pragma once

#include <string>

#include "platform/net/room_connection.h"

namespace quelmo::net {

// What the room service tells the game's behaviours. A behaviour inherits this beside Behaviour and
// overrides what it handles; the engine's NetSystem calls every active, enabled one, in hierarchy
// order, from the room-service dispatch of the frame. A callback that throws is logged like a failing
// hook and does not stop the others.
class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;

  // Accepted by the service; the lobby follows on its own (onJoinedLobby).
  virtual void onConnectedToMaster() {}
  virtual void onJoinedLobby() {}
  // joinRandomRoom() found no open room with a free seat (or was refused).
  virtual void onRandomJoinFailed(RefusalCode /*code*/, const std::string& /*message*/) {}
  // createRoom() or joinRoom() was refused (name taken, room full, ...).
  virtual void onJoinRoomFailed(JoinRequest /*request*/, RefusalCode /*code*/,
                                const std::string& /*message*/) {}
  // In a room, found or created: the room's members and their objects follow.
  virtual void onJoinedRoom() {}
  // Back in the lobby after leaveRoom(). The room's networked objects go on this peer (end of frame).
  virtual void onLeftRoom() {}
  // The connection is closed (asked for, refused or lost). The room's networked objects go, as on a leave.
  virtual void onDisconnected(DisconnectReason /*reason*/) {}
  // The room has a new master client (the member with the lowest actor number).
  virtual void onMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
  virtual void onPlayerEntered(const RoomPlayer& /*player*/) {}
  // The player's objects are on their way out: destroyed at the end of this frame.
  virtual void onPlayerLeft(const RoomPlayer& /*player*/) {}
};

}  // namespace quelmo::net
