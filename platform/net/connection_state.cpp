/*
 * Maps a connection state to fixed text; the switch has no default, so a compiler can warn when a
 * new state is left out.
 */
#include "platform/net/connection_state.h"

namespace quelmo::net {

std::string_view connectionStateName(ConnectionState state) {
  switch (state) {
    case ConnectionState::Disconnected:
      return "Disconnected";
    case ConnectionState::Connecting:
      return "Connecting";
    case ConnectionState::ConnectedToMaster:
      return "ConnectedToMaster";
    case ConnectionState::JoiningLobby:
      return "JoiningLobby";
    case ConnectionState::JoinedLobby:
      return "JoinedLobby";
    case ConnectionState::Joining:
      return "Joining";
    case ConnectionState::Joined:
      return "Joined";
    case ConnectionState::Leaving:
      return "Leaving";
    case ConnectionState::Disconnecting:
      return "Disconnecting";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

}  // namespace quelmo::net
