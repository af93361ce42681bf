#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "protocol/messages.h"

// What a RoomConnection reports, in the order it happened. The engine reads these once per frame and
// turns them into its callbacks and networked objects.
namespace quelmo::net {

using protocol::CallTarget;
using protocol::DisconnectReason;
using protocol::JoinRequest;
using protocol::Quat;
using protocol::RefusalCode;
using protocol::Vec3;
using protocol::WireValue;

struct ConnectedToMaster {};
struct LobbyJoined {};
struct RandomJoinFailed {
  RefusalCode code;
  std::string text;
};
// A create or join by name that the service refused.
struct JoinFailed {
  JoinRequest request;
  RefusalCode code;
  std::string text;
};
struct RoomJoined {
  std::string roomName;
  uint32_t localActor = 0;
};
struct RoomLeft {};
struct Disconnected {
  DisconnectReason reason = DisconnectReason::None;
};
struct PlayerEntered {
  uint32_t actor = 0;
  std::string name;
};
struct PlayerLeft {
  uint32_t actor = 0;
};
struct MasterSwitched {
  uint32_t masterActor = 0;
  uint32_t switchNumber = 0;
};
struct PlayerRenamed {
  uint32_t actor = 0;
  std::string name;
};
// Another peer's networked object (the local peer's own ones exist already when instantiate() returns).
struct ObjectInstantiated {
  uint32_t owner = 0;
  std::string resourcePath;
  Vec3 position;
  Quat rotation;
  std::vector<uint32_t> viewIds;  // [0] is the object's own view
  std::vector<WireValue> data;
};
struct ObjectDestroyed {
  uint32_t viewId = 0;  // the object's own view
  uint32_t by = 0;      // the actor that destroyed it (the leaver, when its objects go with it)
};
struct CallReceived {
  uint32_t sender = 0;
  uint32_t viewId = 0;
  std::string operation;
  CallTarget target = CallTarget::All;
  std::vector<WireValue> args;
};
// A view's stream record, complete in slot order: slots not in this message keep their last values.
struct StateReceived {
  uint32_t sender = 0;
  uint32_t viewId = 0;
  int64_t sendTimeMicros = 0;  // on the room clock
  uint32_t changedMask = 0;    // slots this message carried
  std::vector<WireValue> values;
};
// The service did not carry out something this peer asked for.
struct Refused {
  protocol::MessageType refused;
  RefusalCode code;
  uint32_t viewId = 0;
  std::string text;
};

using RoomEvent =
    std::variant<ConnectedToMaster, LobbyJoined, RandomJoinFailed, JoinFailed, RoomJoined, RoomLeft,
                 Disconnected, PlayerEntered, PlayerLeft, MasterSwitched, PlayerRenamed, ObjectInstantiated,
                 ObjectDestroyed, CallReceived, StateReceived, Refused>;

// Callbacks for RoomConnection::dispatch(); each defaults to doing nothing.
class RoomListener {
 public:
  virtual ~RoomListener() = default;
  virtual void onConnectedToMaster() {}
  virtual void onLobbyJoined() {}
  virtual void onRandomJoinFailed(const RandomJoinFailed&) {}
  virtual void onJoinFailed(const JoinFailed&) {}
  virtual void onRoomJoined(const RoomJoined&) {}
  virtual void onRoomLeft() {}
  virtual void onDisconnected(const Disconnected&) {}
  virtual void onPlayerEntered(const PlayerEntered&) {}
  virtual void onPlayerLeft(const PlayerLeft&) {}
  virtual void onMasterSwitched(const MasterSwitched&) {}
  virtual void onPlayerRenamed(const PlayerRenamed&) {}
  virtual void onObjectInstantiated(const ObjectInstantiated&) {}
  virtual void onObjectDestroyed(const ObjectDestroyed&) {}
  virtual void onCall(const CallReceived&) {}
  virtual void onState(const StateReceived&) {}
  virtual void onRefused(const Refused&) {}
};

}  // namespace quelmo::net
