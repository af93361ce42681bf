#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/limits.h"
#include "protocol/wire_reader.h"
#include "protocol/wire_value.h"

// The room service's messages. Each struct is one message: its type code, who may send it, its ENet
// channel, and one describe() that lists its fields in wire order. The same describe() drives the
// encoder and the decoder (message_codec.h), so the two cannot drift apart. A struct's invalid() names
// what is wrong with a decoded message beyond its layout.
//
// Fields named `sender` or carrying actor numbers in relayed messages are written by the server from
// the connection the message came on; whatever a client puts there is overwritten.
namespace quelmo::protocol {

enum class Channel : uint8_t {
  Control = 0,  // hello, lobby, refusals
  Room = 1,     // ordered room traffic: membership, instantiate, destroy, calls, reliable streams
  Streams = 2,  // unreliable, sequenced state streams
  Clock = 3,    // clock pings
};
inline constexpr uint8_t kChannelCount = 4;

enum class Origin : uint8_t { Client, Server, Either };

enum class MessageType : uint8_t {
  Hello = 1,
  Welcome,
  JoinLobby,
  LobbyJoined,
  ServiceStats,
  RoomList,
  JoinRandomRoom,
  CreateRoom,
  JoinRoom,
  LeaveRoom,
  JoinRefused,
  RoomJoined,
  RoomLeft,
  PlayerEntered,
  PlayerLeft,
  MasterSwitched,
  SetPlayerName,
  PlayerRenamed,
  ViewBlockRequest,
  ViewBlockGranted,
  OperationName,
  Instantiate,
  Destroy,
  DestroyOwned,
  Call,
  StateBatch,
  Ping,
  Pong,
  Refusal,
  JoinOrCreateRoom,
  JoinRedirect,
  JoinReserved,
};
inline constexpr MessageType kLastMessageType = MessageType::JoinReserved;

// Who runs a remote call. All and Others reach the same peers through the server; with All the sender
// has already run it locally.
enum class CallTarget : uint8_t { All, Others, MasterClient };
inline constexpr CallTarget kLastCallTarget = CallTarget::MasterClient;

namespace call_flags {
inline constexpr uint8_t kBuffered = 1;    // kept for late joiners (All and Others only)
inline constexpr uint8_t kOwnerOnly = 2;   // refused unless the sender owns the view
inline constexpr uint8_t kMasterOnly = 4;  // refused unless sent by the current master (see masterSwitch)
inline constexpr uint8_t kCompact = 8;     // a buffered call that replaces the older one of its view and name
inline constexpr uint8_t kAll = 15;
}  // namespace call_flags

enum class JoinRequest : uint8_t { Random, Create, ByName, RandomOrCreate };
inline constexpr JoinRequest kLastJoinRequest = JoinRequest::RandomOrCreate;

enum class RefusalCode : uint8_t {
  BadMessage,
  ProtocolVersion,
  AppRejected,
  NotAllowedNow,  // e.g. a room message outside a room, a lobby request inside one
  NoOpenRoom,
  RoomExists,
  RoomNotFound,
  RoomFull,
  TooManyRooms,
  InvalidValue,
  ViewIdOutsideBlock,
  ViewIdInUse,
  UnknownView,
  NotOwner,
  NotMaster,
  StaleMaster,
  RateLimited,
  TooManyObjects,
  ServerFull,  // the service has as many players as it serves well
  OverBudget,  // the room's or the member's stored state, objects and buffered calls would pass its bytes
  NoAnswer,    // never sent: the client's own code for a request the service did not answer in time
  DirectoryUnavailable,  // the room directory the nodes share cannot be reached
};
inline constexpr RefusalCode kLastRefusalCode = RefusalCode::DirectoryUnavailable;
std::string_view refusalCodeName(RefusalCode code);

// Sent as ENet's disconnect data, so a client can tell why the service dropped it.
enum class DisconnectReason : uint32_t {
  None,
  ProtocolVersion,
  AppRejected,
  Flood,
  Backlog,
  BadMessage,
  ServerShutdown,
  ServerFull,
  Timeout,   // never sent: the client's own name for a lost connection
  Replaced,  // the client connected again with this session's token
};
std::string_view disconnectReasonName(DisconnectReason reason);

// A message that carries nothing but its type.
template <MessageType Type, Origin From, Channel On>
struct Signal {
  static constexpr MessageType kType = Type;
  static constexpr Origin kOrigin = From;
  static constexpr Channel kChannel = On;
  template <class Io, class Self>
  static void describe(Io&, Self&) {}
  friend bool operator==(const Signal&, const Signal&) = default;
};

struct Hello {
  static constexpr MessageType kType = MessageType::Hello;
  static constexpr Origin kOrigin = Origin::Client;
  static constexpr Channel kChannel = Channel::Control;
  uint16_t protocolVersion = kProtocolVersion;
  std::string appId;
  std::string gameVersion;
  std::string playerName;
  // The token of this client's previous session (Welcome), 0 for none: the service ends that session at
  // once instead of waiting for it to time out.
  uint64_t resumeToken = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u16(m.protocolVersion, "protocolVersion");
    io.text(m.appId, kMaxAppIdBytes, TextRule::Label, "appId");
    io.text(m.gameVersion, kMaxGameVersionBytes, TextRule::Label, "gameVersion");
    io.text(m.playerName, kMaxPlayerNameBytes, TextRule::Label, "playerName");
    io.u64(m.resumeToken, "resumeToken");
  }
  std::string_view invalid() const { return appId.empty() ? "appId: is empty" : ""; }
  friend bool operator==(const Hello&, const Hello&) = default;
};

struct Welcome {
  static constexpr MessageType kType = MessageType::Welcome;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Control;
  uint16_t protocolVersion = kProtocolVersion;
  int64_t serverTimeMicros = 0;
  uint64_t sessionToken = 0;  // a secret of this session, for the next Hello's resumeToken
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u16(m.protocolVersion, "protocolVersion");
    io.i64(m.serverTimeMicros, "serverTimeMicros");
    io.u64(m.sessionToken, "sessionToken");
  }
  friend bool operator==(const Welcome&, const Welcome&) = default;
};

using JoinLobby = Signal<MessageType::JoinLobby, Origin::Client, Channel::Control>;
using LobbyJoined = Signal<MessageType::LobbyJoined, Origin::Server, Channel::Control>;

// Counts for the sender's lobby (application id + game version) and the whole service.
struct ServiceStats {
  static constexpr MessageType kType = MessageType::ServiceStats;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Control;
  uint32_t playersOnService = 0;
  uint32_t playersInRooms = 0;
  uint32_t rooms = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.playersOnService, "playersOnService");
    io.u32(m.playersInRooms, "playersInRooms");
    io.u32(m.rooms, "rooms");
  }
  friend bool operator==(const ServiceStats&, const ServiceStats&) = default;
};

struct RoomListing {
  std::string name;
  uint8_t players = 0;
  uint8_t maxPlayers = 0;
  bool open = true;
  friend bool operator==(const RoomListing&, const RoomListing&) = default;
};

// The first rooms of the lobby (at most kMaxRoomListEntries) and how many there are in all.
struct RoomList {
  static constexpr MessageType kType = MessageType::RoomList;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Control;
  uint32_t totalRooms = 0;
  std::vector<RoomListing> rooms;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.totalRooms, "totalRooms");
    io.list(m.rooms, kMaxRoomListEntries, 5, "rooms", [](auto& io, auto& r) {
      io.text(r.name, kMaxRoomNameBytes, TextRule::Label, "rooms.name");
      io.u8(r.players, "rooms.players");
      io.u8(r.maxPlayers, "rooms.maxPlayers");
      io.boolean(r.open, "rooms.open");
    });
  }
  std::string_view invalid() const {
    return totalRooms < rooms.size() ? "totalRooms: is less than the rooms listed" : "";
  }
  friend bool operator==(const RoomList&, const RoomList&) = default;
};

using JoinRandomRoom = Signal<MessageType::JoinRandomRoom, Origin::Client, Channel::Control>;

struct CreateRoom {
  static constexpr MessageType kType = MessageType::CreateRoom;
  static constexpr Origin kOrigin = Origin::Client;
  static constexpr Channel kChannel = Channel::Control;
  std::string name;
  uint8_t maxPlayers = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.text(m.name, kMaxRoomNameBytes, TextRule::Label, "name");
    io.u8(m.maxPlayers, "maxPlayers");
  }
  std::string_view invalid() const {
    if (name.empty()) return "name: is empty";
    if (maxPlayers == 0 || maxPlayers > kMaxPlayersPerRoom) return "maxPlayers: must be 1..64";
    return "";
  }
  friend bool operator==(const CreateRoom&, const CreateRoom&) = default;
};

struct JoinRoom {
  static constexpr MessageType kType = MessageType::JoinRoom;
  static constexpr Origin kOrigin = Origin::Client;
  static constexpr Channel kChannel = Channel::Control;
  std::string name;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.text(m.name, kMaxRoomNameBytes, TextRule::Label, "name");
  }
  std::string_view invalid() const { return name.empty() ? "name: is empty" : ""; }
  friend bool operator==(const JoinRoom&, const JoinRoom&) = default;
};

// Joins an open room with space, or, when there is none, creates `name` for maxPlayers: one step on the
// service, so players who start together end up in one room. RoomJoined says which it was.
struct JoinOrCreateRoom {
  static constexpr MessageType kType = MessageType::JoinOrCreateRoom;
  static constexpr Origin kOrigin = Origin::Client;
  static constexpr Channel kChannel = Channel::Control;
  std::string name;
  uint8_t maxPlayers = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.text(m.name, kMaxRoomNameBytes, TextRule::Label, "name");
    io.u8(m.maxPlayers, "maxPlayers");
  }
  std::string_view invalid() const {
    if (name.empty()) return "name: is empty";
    if (maxPlayers == 0 || maxPlayers > kMaxPlayersPerRoom) return "maxPlayers: must be 1..64";
    return "";
  }
  friend bool operator==(const JoinOrCreateRoom&, const JoinOrCreateRoom&) = default;
};

// The room a join found (or was asked for) is hosted by another node of the service: the client
// connects to `address` ("HOST:PORT") and sends JoinReserved there with the reservation, which holds
// its seat for a few seconds.
struct JoinRedirect {
  static constexpr MessageType kType = MessageType::JoinRedirect;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Control;
  JoinRequest request = JoinRequest::ByName;
  std::string room;
  std::string address;
  uint64_t reservation = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.enumeration(m.request, kLastJoinRequest, "request");
    io.text(m.room, kMaxRoomNameBytes, TextRule::Label, "room");
    io.text(m.address, kMaxAddressBytes, TextRule::Label, "address");
    io.u64(m.reservation, "reservation");
  }
  std::string_view invalid() const {
    if (room.empty()) return "room: is empty";
    if (address.empty()) return "address: is empty";
    return "";
  }
  friend bool operator==(const JoinRedirect&, const JoinRedirect&) = default;
};

// Joins a room by name with the seat another node reserved for this client (JoinRedirect). A
// reservation that has lapsed is a plain join by name.
struct JoinReserved {
  static constexpr MessageType kType = MessageType::JoinReserved;
  static constexpr Origin kOrigin = Origin::Client;
  static constexpr Channel kChannel = Channel::Control;
  std::string name;
  uint64_t reservation = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.text(m.name, kMaxRoomNameBytes, TextRule::Label, "name");
    io.u64(m.reservation, "reservation");
  }
  std::string_view invalid() const { return name.empty() ? "name: is empty" : ""; }
  friend bool operator==(const JoinReserved&, const JoinReserved&) = default;
};

// On the room channel, so it comes after the sender's last room traffic.
using LeaveRoom = Signal<MessageType::LeaveRoom, Origin::Client, Channel::Room>;

struct JoinRefused {
  static constexpr MessageType kType = MessageType::JoinRefused;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Control;
  JoinRequest request = JoinRequest::Random;
  RefusalCode code = RefusalCode::NoOpenRoom;
  std::string text;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.enumeration(m.request, kLastJoinRequest, "request");
    io.enumeration(m.code, kLastRefusalCode, "code");
    io.text(m.text, kMaxTextBytes, TextRule::Any, "text");
  }
  friend bool operator==(const JoinRefused&, const JoinRefused&) = default;
};

struct Member {
  uint32_t actor = 0;
  std::string name;
  friend bool operator==(const Member&, const Member&) = default;
};

// The first message of a room: everything else of the room arrives after it, on the same channel.
struct RoomJoined {
  static constexpr MessageType kType = MessageType::RoomJoined;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Room;
  std::string roomName;
  uint8_t maxPlayers = 0;
  uint32_t localActor = 0;
  uint32_t masterActor = 0;
  uint32_t masterSwitch = 0;
  std::vector<Member> members;  // including the local player, by actor number
  uint32_t viewBlockFirst = 0;
  uint32_t viewBlockCount = 0;
  bool created = false;  // the room was made for this member (by CreateRoom or JoinOrCreateRoom)
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.text(m.roomName, kMaxRoomNameBytes, TextRule::Label, "roomName");
    io.u8(m.maxPlayers, "maxPlayers");
    io.u32(m.localActor, "localActor");
    io.u32(m.masterActor, "masterActor");
    io.u32(m.masterSwitch, "masterSwitch");
    io.list(m.members, kMaxRoomMembers, 6, "members", [](auto& io, auto& member) {
      io.u32(member.actor, "members.actor");
      io.text(member.name, kMaxPlayerNameBytes, TextRule::Label, "members.name");
    });
    io.u32(m.viewBlockFirst, "viewBlockFirst");
    io.u32(m.viewBlockCount, "viewBlockCount");
    io.boolean(m.created, "created");
  }
  std::string_view invalid() const {
    if (localActor == 0) return "localActor: is 0";
    if (viewBlockFirst < kSceneViewIdEnd) return "viewBlockFirst: lies among the scene view ids";
    if (viewBlockCount > UINT32_MAX - viewBlockFirst) return "viewBlockCount: runs past the last view id";
    return "";
  }
  friend bool operator==(const RoomJoined&, const RoomJoined&) = default;
};

using RoomLeft = Signal<MessageType::RoomLeft, Origin::Server, Channel::Room>;

struct PlayerEntered {
  static constexpr MessageType kType = MessageType::PlayerEntered;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Room;
  uint32_t actor = 0;
  std::string name;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.actor, "actor");
    io.text(m.name, kMaxPlayerNameBytes, TextRule::Label, "name");
  }
  friend bool operator==(const PlayerEntered&, const PlayerEntered&) = default;
};

struct PlayerLeft {
  static constexpr MessageType kType = MessageType::PlayerLeft;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Room;
  uint32_t actor = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.actor, "actor");
  }
  friend bool operator==(const PlayerLeft&, const PlayerLeft&) = default;
};

// switchNumber grows by one at every change of master, so a message sent under an older master is
// recognised as stale.
struct MasterSwitched {
  static constexpr MessageType kType = MessageType::MasterSwitched;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Room;
  uint32_t actor = 0;
  uint32_t switchNumber = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.actor, "actor");
    io.u32(m.switchNumber, "switchNumber");
  }
  friend bool operator==(const MasterSwitched&, const MasterSwitched&) = default;
};

struct SetPlayerName {
  static constexpr MessageType kType = MessageType::SetPlayerName;
  static constexpr Origin kOrigin = Origin::Client;
  static constexpr Channel kChannel = Channel::Room;
  std::string name;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.text(m.name, kMaxPlayerNameBytes, TextRule::Label, "name");
  }
  friend bool operator==(const SetPlayerName&, const SetPlayerName&) = default;
};

struct PlayerRenamed {
  static constexpr MessageType kType = MessageType::PlayerRenamed;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Room;
  uint32_t actor = 0;
  std::string name;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.actor, "actor");
    io.text(m.name, kMaxPlayerNameBytes, TextRule::Label, "name");
  }
  friend bool operator==(const PlayerRenamed&, const PlayerRenamed&) = default;
};

using ViewBlockRequest = Signal<MessageType::ViewBlockRequest, Origin::Client, Channel::Room>;

// A further block of view ids for the receiver; ids are never reused within a room.
struct ViewBlockGranted {
  static constexpr MessageType kType = MessageType::ViewBlockGranted;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Room;
  uint32_t first = 0;
  uint32_t count = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.first, "first");
    io.u32(m.count, "count");
  }
  std::string_view invalid() const {
    if (first < kSceneViewIdEnd) return "first: lies among the scene view ids";
    if (count == 0 || count > UINT32_MAX - first) return "count: is 0 or runs past the last view id";
    return "";
  }
  friend bool operator==(const ViewBlockGranted&, const ViewBlockGranted&) = default;
};

// The room's id for a remote call's name. Sent before the first call that uses it, and to late joiners
// before any buffered call.
struct OperationName {
  static constexpr MessageType kType = MessageType::OperationName;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Room;
  uint16_t id = 0;
  std::string name;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u16(m.id, "id");
    io.text(m.name, kMaxOperationNameBytes, TextRule::Label, "name");
  }
  std::string_view invalid() const {
    if (id == 0 || id > kMaxInternedOperations) return "id: must be 1..1024";
    if (name.empty()) return "name: is empty";
    return "";
  }
  friend bool operator==(const OperationName&, const OperationName&) = default;
};

// A networked object made from a resource. viewIds[0] is the object's own view; further ids belong to
// views on its children. The owner is the sender.
struct Instantiate {
  static constexpr MessageType kType = MessageType::Instantiate;
  static constexpr Origin kOrigin = Origin::Either;
  static constexpr Channel kChannel = Channel::Room;
  uint32_t sender = 0;
  std::string resourcePath;
  Vec3 position;
  Quat rotation;
  std::vector<uint32_t> viewIds;
  std::vector<WireValue> data;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.sender, "sender");
    io.text(m.resourcePath, kMaxResourcePathBytes, TextRule::Label, "resourcePath");
    io.vec3(m.position, "position");
    io.quat(m.rotation, "rotation");
    io.u32s(m.viewIds, kMaxViewsPerObject, "viewIds");
    io.values(m.data, kMaxInitialData, "data");
  }
  std::string_view invalid() const {
    if (resourcePath.empty()) return "resourcePath: is empty";
    if (viewIds.empty()) return "viewIds: is empty";
    for (uint32_t id : viewIds) {
      if (id == 0) return "viewIds: contains 0";
    }
    return "";
  }
  friend bool operator==(const Instantiate&, const Instantiate&) = default;
};

// Destroys the object whose own view is viewId, with all its views.
struct Destroy {
  static constexpr MessageType kType = MessageType::Destroy;
  static constexpr Origin kOrigin = Origin::Either;
  static constexpr Channel kChannel = Channel::Room;
  uint32_t sender = 0;
  uint32_t viewId = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.sender, "sender");
    io.u32(m.viewId, "viewId");
  }
  std::string_view invalid() const { return viewId == 0 ? "viewId: is 0" : ""; }
  friend bool operator==(const Destroy&, const Destroy&) = default;
};

// Destroys every object the sender owns; the server answers with one Destroy per object.
using DestroyOwned = Signal<MessageType::DestroyOwned, Origin::Client, Channel::Room>;

// A remote call through a view. The operation travels by its room id once the room has interned its
// name (OperationName), by name before that: exactly one of operationId and operationName is set.
struct Call {
  static constexpr MessageType kType = MessageType::Call;
  static constexpr Origin kOrigin = Origin::Either;
  static constexpr Channel kChannel = Channel::Room;
  uint32_t sender = 0;
  uint32_t viewId = 0;
  uint16_t operationId = 0;
  std::string operationName;
  CallTarget target = CallTarget::All;
  uint8_t flags = 0;          // call_flags
  uint32_t masterSwitch = 0;  // the master switch the sender knew; checked for kMasterOnly
  std::vector<WireValue> args;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.sender, "sender");
    io.u32(m.viewId, "viewId");
    io.u16(m.operationId, "operationId");
    io.text(m.operationName, kMaxOperationNameBytes, TextRule::Label, "operationName");
    io.enumeration(m.target, kLastCallTarget, "target");
    io.u8(m.flags, "flags");
    io.u32(m.masterSwitch, "masterSwitch");
    io.values(m.args, kMaxCallArgs, "args");
  }
  std::string_view invalid() const {
    if (viewId == 0) return "viewId: is 0";
    if ((operationId == 0) == operationName.empty()) return "operation: needs exactly one of id and name";
    if (operationId > kMaxInternedOperations) return "operationId: is past the interned range";
    if (flags & ~call_flags::kAll) return "flags: has unknown bits";
    if ((flags & call_flags::kBuffered) && target == CallTarget::MasterClient) {
      return "flags: a call to the master client cannot be buffered";
    }
    if ((flags & call_flags::kCompact) && !(flags & call_flags::kBuffered)) {
      return "flags: compaction applies to buffered calls only";
    }
    return "";
  }
  friend bool operator==(const Call&, const Call&) = default;
};

// One view's values. Slot i of the view's record is present when bit i of mask is set; values holds the
// present slots in slot order. A full record sets every bit below slotCount.
struct StateEntry {
  uint32_t viewId = 0;
  uint8_t slotCount = 0;
  uint32_t mask = 0;
  std::vector<WireValue> values;
  friend bool operator==(const StateEntry&, const StateEntry&) = default;
};

// The sender's state streams of one send tick, stamped with the send time on the room clock.
// Unreliable batches travel on the streams channel with a per-sender sequence number; reliable ones
// (only changed slots) on the room channel.
struct StateBatch {
  static constexpr MessageType kType = MessageType::StateBatch;
  static constexpr Origin kOrigin = Origin::Either;
  static constexpr Channel kChannel = Channel::Streams;
  uint32_t sender = 0;
  int64_t sendTimeMicros = 0;
  uint16_t sequence = 0;
  bool reliable = false;
  std::vector<StateEntry> entries;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.u32(m.sender, "sender");
    io.i64(m.sendTimeMicros, "sendTimeMicros");
    io.u16(m.sequence, "sequence");
    io.boolean(m.reliable, "reliable");
    io.list(m.entries, kMaxStateEntries, 10, "entries", [](auto& io, auto& e) {
      io.u32(e.viewId, "entries.viewId");
      io.u8(e.slotCount, "entries.slotCount");
      io.u32(e.mask, "entries.mask");
      io.values(e.values, kMaxStateValues, "entries.values");
    });
  }
  std::string_view invalid() const {
    if (entries.empty()) return "entries: is empty";
    for (const StateEntry& e : entries) {
      if (e.viewId == 0) return "entries.viewId: is 0";
      if (e.slotCount > kMaxStateValues) return "entries.slotCount: is more than 32";
      if (e.slotCount < 32 && (e.mask >> e.slotCount) != 0) return "entries.mask: names slots past slotCount";
      if (static_cast<size_t>(std::popcount(e.mask)) != e.values.size()) {
        return "entries.values: count differs from the slots in the mask";
      }
    }
    return "";
  }
  friend bool operator==(const StateBatch&, const StateBatch&) = default;
};

// Clock samples in microseconds: the client's send time comes back with the server's time at receipt.
struct Ping {
  static constexpr MessageType kType = MessageType::Ping;
  static constexpr Origin kOrigin = Origin::Client;
  static constexpr Channel kChannel = Channel::Clock;
  int64_t clientMicros = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.i64(m.clientMicros, "clientMicros");
  }
  friend bool operator==(const Ping&, const Ping&) = default;
};

struct Pong {
  static constexpr MessageType kType = MessageType::Pong;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Clock;
  int64_t clientMicros = 0;
  int64_t serverMicros = 0;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.i64(m.clientMicros, "clientMicros");
    io.i64(m.serverMicros, "serverMicros");
  }
  friend bool operator==(const Pong&, const Pong&) = default;
};

// Why the server did not carry out a message of the receiver's (refused type, and the view if any).
struct Refusal {
  static constexpr MessageType kType = MessageType::Refusal;
  static constexpr Origin kOrigin = Origin::Server;
  static constexpr Channel kChannel = Channel::Room;
  MessageType refused = MessageType::Hello;
  RefusalCode code = RefusalCode::BadMessage;
  uint32_t viewId = 0;
  std::string text;
  template <class Io, class Self>
  static void describe(Io& io, Self& m) {
    io.enumeration(m.refused, kLastMessageType, "refused");
    io.enumeration(m.code, kLastRefusalCode, "code");
    io.u32(m.viewId, "viewId");
    io.text(m.text, kMaxTextBytes, TextRule::Any, "text");
  }
  std::string_view invalid() const { return refused == MessageType{} ? "refused: is 0" : ""; }
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

}  // namespace quelmo::protocol
