#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <spdlog/logger.h>

#include "protocol/message_codec.h"
#include "server/room_directory.h"
#include "server/server_settings.h"

namespace quelmo::server {

using SessionId = uint32_t;

// Where a room's messages go. One call sends the same bytes to every listed session, so the transport
// can build one packet for all of them.
class RoomOutbox {
 public:
  virtual ~RoomOutbox() = default;
  virtual void deliver(std::span<const SessionId> to, protocol::Channel channel,
                       std::span<const uint8_t> bytes) = 0;
};

// One room: its members, its networked objects and its buffered calls, and the rules of who may do what
// in it. It knows nothing of the transport: messages come in already decoded and stamped with the
// member (actor) that sent them, and leave through the outbox.
class Room {
 public:
  Room(std::string name, LobbyKey lobby, uint8_t maxPlayers, const ServerSettings& limits, RoomOutbox& outbox,
       spdlog::logger& log);

  const std::string& name() const { return name_; }
  const LobbyKey& lobby() const { return lobby_; }
  size_t memberCount() const { return members_.size(); }
  uint8_t maxPlayers() const { return maxPlayers_; }
  uint32_t masterActor() const { return master_; }
  size_t objectCount() const { return objects_.size(); }
  size_t bufferedCallCount() const { return buffered_.size(); }
  // Bytes kept for late joiners: instantiates, last states and buffered calls (within the budgets).
  size_t storedBytes() const { return storedBytes_; }
  // What is wrong with the room's bookkeeping (capacity, master, owners, budgets), or empty. For tests
  // and the fuzzer; walks everything.
  std::string checkInvariants() const;

  // Adds a member (its seat is already taken in the directory) and returns its actor number. The new
  // member receives, in order: the room with its members, the operation names, the cached objects each
  // with its last state, then the buffered calls; the others learn of it after that.
  // `created` tells the member the room was made for it.
  uint32_t join(SessionId session, std::string playerName, bool created = false);
  // Removes a member: its objects are destroyed on every other member, its buffered calls dropped, and
  // the master passes to the lowest actor left.
  void leave(uint32_t actor);

  // Handles a room message of a member. Returns false when the message broke a rule (it was dropped,
  // and lastViolation() says why), so the caller can log it and count it towards a flood.
  bool handle(uint32_t actor, protocol::Message&& message);
  const std::string& lastViolation() const { return lastViolation_; }

 private:
  struct Member {
    SessionId session = 0;
    std::string name;
    std::vector<std::pair<uint32_t, uint32_t>> blocks;  // [first, end) view id ranges granted
    uint32_t lastViewId = 0;                            // ids must grow, so none is ever reused
    size_t objects = 0;
    size_t storedBytes = 0;  // charged to this member: its objects, their states, its buffered calls
  };
  struct StateRecord {
    uint8_t slotCount = 0;
    uint32_t known = 0;  // slots received so far
    int64_t sendTimeMicros = 0;
    std::vector<protocol::WireValue> slots;
    size_t bytes = 0;        // as charged
    uint32_t chargedTo = 0;  // the member that wrote it last
  };
  struct NetObject {
    uint32_t owner = 0;
    std::vector<uint32_t> viewIds;
    std::vector<uint8_t> instantiateBytes;  // as relayed, replayed to late joiners
    size_t bytes = 0;                       // as charged to the owner
  };
  struct BufferedCall {
    uint32_t sender = 0;
    uint32_t viewId = 0;
    uint32_t objectView = 0;  // the addressed object's own view (the view itself for scene views)
    std::string operation;
    std::vector<uint8_t> bytes;
    size_t charged() const { return bytes.size() + operation.size() + 64; }
  };

  bool onInstantiate(uint32_t actor, protocol::Instantiate&& m);
  bool onDestroy(uint32_t actor, const protocol::Destroy& m);
  bool onDestroyOwned(uint32_t actor);
  bool onCall(uint32_t actor, protocol::Call&& m);
  bool onState(uint32_t actor, protocol::StateBatch&& m);
  bool onRename(uint32_t actor, const protocol::SetPlayerName& m);
  bool onViewBlockRequest(uint32_t actor);

  // Removes an object and what hangs on it, and tells every member but `except` (0: all).
  void destroyObject(uint32_t objectView, uint32_t destroyer, uint32_t except);
  // The owner of a view: the object's owner, the master for scene views, 0 when the view is unknown.
  uint32_t ownerOfView(uint32_t viewId) const;
  uint32_t objectViewOf(uint32_t viewId) const;
  // False, storing nothing, when the record would pass the writer's or the room's budget.
  bool mergeState(uint32_t actor, uint32_t viewId, const protocol::StateEntry& entry, int64_t sendTimeMicros);
  void dropState(uint32_t viewId);
  void bufferCall(BufferedCall call, bool compact);
  template <class Pred>
  void dropBufferedCalls(Pred&& pred);
  // Budgets: whether `bytes` more fit for `actor` and the room; charge and release keep the counts.
  bool fits(uint32_t actor, size_t bytes) const;
  void charge(uint32_t actor, size_t bytes);
  void release(uint32_t actor, size_t bytes);
  uint16_t internOperation(const std::string& name);
  std::pair<uint32_t, uint32_t> grantBlock(Member& member);
  bool ownsViewId(const Member& member, uint32_t viewId) const;

  std::vector<SessionId> sessionsExcept(uint32_t actor) const;
  // The same in a buffer the room keeps, for the relay of every state and call: valid until the next call.
  std::span<const SessionId> othersOf(uint32_t actor);
  void send(std::span<const SessionId> to, const protocol::Message& message);
  void sendTo(uint32_t actor, const protocol::Message& message);
  // Tells the sender its message was not carried out. refuse() is for broken rules (returns false);
  // decline() for what a well-behaved peer can run into through a race (logged at debug level only).
  bool refuse(uint32_t actor, protocol::MessageType refused, protocol::RefusalCode code, uint32_t viewId,
              std::string text);
  void decline(uint32_t actor, protocol::MessageType refused, protocol::RefusalCode code, uint32_t viewId,
               std::string text);

  std::string name_;
  LobbyKey lobby_;
  uint8_t maxPlayers_;
  const ServerSettings& limits_;
  RoomOutbox& outbox_;
  spdlog::logger& log_;

  std::map<uint32_t, Member> members_;  // by actor; the first is the master
  uint32_t nextActor_ = 1;
  uint32_t master_ = 0;
  uint32_t masterSwitch_ = 0;
  uint32_t nextBlockStart_ = protocol::kSceneViewIdEnd;

  // Objects by creation order, which is the order late joiners receive them in.
  std::map<uint64_t, NetObject> objects_;
  uint64_t nextObjectOrder_ = 0;
  std::unordered_map<uint32_t, uint64_t> objectOfView_;  // every view id of every object
  std::unordered_map<uint32_t, StateRecord> states_;     // last state of each view (scene views too)

  std::list<BufferedCall> buffered_;         // in the order they were sent
  std::vector<std::string> operationNames_;  // id - 1 -> name
  std::unordered_map<std::string, uint16_t> operationIds_;
  std::string lastViolation_;
  size_t storedBytes_ = 0;
  std::vector<SessionId> recipients_;  // othersOf's
  // (actor, session) of every member in actor order, as members_ holds them: the relay's walk of the
  // members over one array instead of the tree.
  std::vector<std::pair<uint32_t, SessionId>> roster_;
};

}  // namespace quelmo::server
