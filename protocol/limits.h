#pragma once

#include <cstddef>
#include <cstdint>

// Hard bounds of the wire format. Decoders reject anything beyond them; the server's own settings may
// only be tighter. Sizes are in bytes of UTF-8.
namespace quelmo::protocol {

// Bumped on every incompatible change of any message; Hello carries it and the server refuses others.
inline constexpr uint16_t kProtocolVersion = 3;

inline constexpr size_t kMaxMessageBytes = 16 * 1024;
inline constexpr size_t kMaxAppIdBytes = 64;
inline constexpr size_t kMaxGameVersionBytes = 32;
inline constexpr size_t kMaxPlayerNameBytes = 32;
inline constexpr size_t kMaxRoomNameBytes = 32;
inline constexpr size_t kMaxResourcePathBytes = 128;
inline constexpr size_t kMaxOperationNameBytes = 64;
inline constexpr size_t kMaxTextBytes = 256;
inline constexpr size_t kMaxAddressBytes = 64;  // "HOST:PORT" of a node
inline constexpr size_t kMaxValueStringBytes = 256;

inline constexpr size_t kMaxCallArgs = 16;
inline constexpr size_t kMaxInitialData = 16;
inline constexpr size_t kMaxViewsPerObject = 16;
inline constexpr size_t kMaxStateValues = 32;  // one bit each in a state entry's mask
inline constexpr size_t kMaxStateEntries = 64;
inline constexpr size_t kMaxRoomMembers = 64;
inline constexpr size_t kMaxRoomListEntries = 64;
inline constexpr uint8_t kMaxPlayersPerRoom = 64;

// View ids below this belong to objects placed in a scene: fixed ids, owned by the room's master client.
// Blocks granted to members start at it.
inline constexpr uint32_t kSceneViewIdEnd = 1000;

// Operation ids are interned per room by the server; 0 means "carried by name".
inline constexpr uint16_t kMaxInternedOperations = 1024;

}  // namespace quelmo::protocol
