#pragma once

#include <string_view>

namespace quelmo::net {

// Where a RoomConnection stands. The status line shows connectionStateName().
enum class ConnectionState {
  Disconnected,       // no connection (also after a lost one)
  Connecting,         // transport handshake and hello under way
  ConnectedToMaster,  // accepted by the service, outside lobby and room
  JoiningLobby,
  JoinedLobby,    // in the lobby: room list and counts arrive
  Joining,        // a join or create is under way
  Joined,         // in a room
  Leaving,        // leaving the room
  Disconnecting,  // goodbye sent, waiting for the transport to close
};

// "Disconnected", "Connecting", "ConnectedToMaster", "JoiningLobby", "JoinedLobby", "Joining", "Joined",
// "Leaving", "Disconnecting".
std::string_view connectionStateName(ConnectionState state);

}  // namespace quelmo::net
