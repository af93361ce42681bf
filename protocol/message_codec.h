#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/messages.h"
#include "protocol/result.h"

// Encoding and decoding of whole messages: one type byte, then the message's fields as its describe()
// lists them. One message per ENet packet.
namespace quelmo::protocol {

// In MessageType order: alternative i has type code i + 1.
using Message = std::variant<Hello, Welcome, JoinLobby, LobbyJoined, ServiceStats, RoomList, JoinRandomRoom,
                             CreateRoom, JoinRoom, LeaveRoom, JoinRefused, RoomJoined, RoomLeft,
                             PlayerEntered, PlayerLeft, MasterSwitched, SetPlayerName, PlayerRenamed,
                             ViewBlockRequest, ViewBlockGranted, OperationName, Instantiate, Destroy,
                             DestroyOwned, Call, StateBatch, Ping, Pong, Refusal, JoinOrCreateRoom,
                             JoinRedirect, JoinReserved>;
inline constexpr size_t kMessageTypeCount = std::variant_size_v<Message>;

struct MessageInfo {
  MessageType type;
  std::string_view name;
  Origin origin;
  Channel channel;  // the default; reliable state batches use the room channel
};

// The table of all messages, indexed by type code - 1.
std::span<const MessageInfo> messageTable();
// nullptr for a code that names no message.
const MessageInfo* findMessageInfo(uint8_t typeCode);
std::string_view messageName(MessageType type);
MessageType typeOf(const Message& message);
// The channel a message goes on.
Channel channelOf(const Message& message);

// Fails, naming the field, when a string or list exceeds its bound or the message is invalid().
Result<std::vector<uint8_t>> encodeMessage(const Message& message);

// Decoders for bytes from the other side of a connection: each refuses a message that side may not
// send, and anything malformed, with the reason.
Result<Message> decodeClientMessage(std::span<const uint8_t> bytes);
Result<Message> decodeServerMessage(std::span<const uint8_t> bytes);

}  // namespace quelmo::protocol
