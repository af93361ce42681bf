#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/net/connection_state.h"
#include "platform/net/datagram_faults.h"
#include "platform/net/room_clock.h"
#include "platform/net/room_events.h"
#include "protocol/message_codec.h"
#include "protocol/result.h"

namespace quelmo::net {

using protocol::Result;
using protocol::Status;

struct ConnectSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 5055;
  std::string appId;
  std::string gameVersion;
  bool autoJoinLobby = true;  // join the lobby as soon as the service has accepted the client
  uint32_t timeoutMs = 5000;  // for the handshake (and the transport's own give-up)
  // An established connection whose service has not answered a probe for this long is lost: probes go
  // out after 600 ms of silence, so a dead service is noticed within this plus 0.6 s.
  uint32_t lossTimeoutMs = 1200;
  // A join, create or join-or-create that has no answer by then fails with RefusalCode::NoAnswer.
  uint32_t joinTimeoutMs = 5000;
  std::string bindAddress = "";  // the local address to send from; empty: any
  // A lossy link on what this client receives (datagram_faults.h); unset: QUELMO_NET_FAULTS decides.
  std::optional<FaultSettings> faults = std::nullopt;
};

// Why the last connection attempt failed or the last connection ended, for the player: the address
// tried ("HOST:PORT") and the reason in words. Empty while all is well.
struct ConnectionProblem {
  std::string address;
  std::string reason;
  bool empty() const { return reason.empty(); }
};

// How a view's stream travels: every tick's full record, unreliable and sequenced (newer wins), or
// only the slots that changed since the last tick, reliable and ordered with the room's other traffic.
enum class StreamMode { Unreliable, ReliableChanged };

struct CallOptions {
  bool buffered = false;    // replayed to late joiners, after the object it addresses
  bool compact = false;     // buffered: keeps only the newest call of this view and operation
  bool ownerOnly = false;   // the service refuses it unless this peer owns the view
  bool masterOnly = false;  // the service refuses it unless this peer is master (and not stale)
};

// What the caller does on its own peer after call(): a call to All runs here at once; one to the
// master client runs here when this peer is master (and is then not sent).
struct CallOutcome {
  bool runLocally = false;
};

struct RoomPlayer {
  uint32_t actor = 0;
  std::string name;
};

// A client of the room service. It owns no thread: the caller's thread drives it with poll(), reads
// what happened with nextEvent() (or dispatch()), and sends with the operations below. Nothing here
// knows of scene objects: views are numbers, the engine maps them onto its objects.
//
// Send rate: messages are queued and handed to the transport at most `sendRate` times a second
// (0: at every poll). Stream rate: streamTickDue() says when to write the owned views' states.
class RoomConnection {
 public:
  RoomConnection();
  ~RoomConnection();
  RoomConnection(const RoomConnection&) = delete;
  RoomConnection& operator=(const RoomConnection&) = delete;

  // --- connection -------------------------------------------------------------------------------
  // Starts connecting; the result arrives as ConnectedToMaster (then LobbyJoined with autoJoinLobby)
  // or Disconnected. An older connection is dropped first (its Disconnected event comes before).
  // Connecting also resumes paused dispatch.
  Status connect(const ConnectSettings& settings);
  // Says goodbye; Disconnected follows from poll(). Whatever state the connection is in, the service
  // ends this session at once: the goodbye goes out now, and the next connect() carries the session's
  // token, which ends it too should the goodbye be lost.
  void disconnect();
  ConnectionState state() const { return state_; }
  std::string_view stateName() const { return connectionStateName(state_); }
  // Accepted by the service, whatever the lobby or room.
  bool isConnected() const;
  // Why the last attempt failed or the last connection ended unasked; cleared when a connection is
  // accepted.
  const ConnectionProblem& lastProblem() const { return problem_; }
  // The address of the current or last connection, "HOST:PORT".
  std::string address() const;

  // --- loop -------------------------------------------------------------------------------------
  // Receives and decodes all that arrived, answers the clock, sends what is due. Never blocks.
  void poll();
  // Hands everything queued to the transport now, whatever the send rate.
  void flush();
  // The next event, unless dispatch is paused (a Disconnected event still comes through).
  std::optional<RoomEvent> nextEvent();
  // Calls the listener for every event nextEvent() would return now.
  void dispatch(RoomListener& listener);
  // The transport's UDP socket, -1 while there is none: a caller that drives many connections on one
  // thread can wait for it to turn readable (epoll, poll) and poll() then. It is a new socket, maybe
  // under the same number, whenever the transport is remade (connect, a join sent on to another node).
  // With a lossy link set, held datagrams come out only when poll() runs, so poll on a timer as well.
  int socketHandle() const;
  // While paused, incoming traffic is held, in order, until resumed; a new connection resumes it.
  void setDispatchPaused(bool paused) { paused_ = paused; }
  bool dispatchPaused() const { return paused_; }

  // --- lobby ------------------------------------------------------------------------------------
  Status joinLobby();
  Status joinRandomRoom();  // RoomJoined or RandomJoinFailed
  // Joins an open room, or creates `name` when there is none, in one step on the service: RoomJoined,
  // preceded by RandomJoinFailed (NoOpenRoom) when the room was created, or RandomJoinFailed alone.
  Status joinRandomOrCreateRoom(std::string name, uint8_t maxPlayers);
  Status createRoom(std::string name, uint8_t maxPlayers);  // RoomJoined or JoinFailed
  Status joinRoom(std::string name);                        // RoomJoined or JoinFailed
  Status leaveRoom();                                       // RoomLeft
  // The lobby's rooms (the first 64) and counts, as last reported by the service.
  const std::vector<protocol::RoomListing>& roomList() const { return roomList_; }
  int playersOnService() const { return static_cast<int>(stats_.playersOnService); }
  int playersInRooms() const { return static_cast<int>(stats_.playersInRooms); }
  int roomsInLobby() const { return static_cast<int>(stats_.rooms); }

  // --- players and the room ---------------------------------------------------------------------
  // Remembered across connections; sent to the service at once when connected.
  Status setPlayerName(std::string name);
  const std::string& playerName() const { return playerName_; }
  bool inRoom() const { return state_ == ConnectionState::Joined; }
  const std::string& roomName() const { return roomName_; }
  int maxPlayers() const { return maxPlayers_; }
  uint32_t localActor() const { return localActor_; }
  uint32_t masterActor() const { return masterActor_; }
  bool isMasterClient() const { return inRoom() && masterActor_ == localActor_; }
  uint32_t masterSwitch() const { return masterSwitch_; }
  // The room's players by actor number, the local one included.
  const std::vector<RoomPlayer>& players() const { return players_; }
  const RoomPlayer* player(uint32_t actor) const;

  // --- networked objects ------------------------------------------------------------------------
  // Sends the instantiate of a resource and returns its view ids (viewCount of them, from this peer's
  // block) for the object the caller creates at once. Fails outside a room or without ids left.
  Result<std::vector<uint32_t>> instantiate(const std::string& resourcePath, Vec3 position, Quat rotation,
                                            size_t viewCount = 1, std::vector<WireValue> data = {});
  // Destroys one of this peer's objects (by its own view) on every peer; the caller removes its own copy.
  Status destroy(uint32_t viewId);
  // Destroys every object this peer owns; returns their own views for the caller to remove.
  Result<std::vector<uint32_t>> destroyAllMine();
  // Forgets an object on this peer only: later traffic for its views is ignored.
  void destroyLocally(uint32_t viewId);
  // Forgets every networked object (a scene load); scene views go too and are registered again.
  void forgetAllViews();
  // A view placed in a scene, with a fixed id below protocol::kSceneViewIdEnd, owned by the master.
  Status registerSceneView(uint32_t viewId);
  // 0 when the view is unknown here.
  uint32_t ownerOf(uint32_t viewId) const;
  bool isMine(uint32_t viewId) const { return inRoom() && ownerOf(viewId) == localActor_; }

  // --- remote calls and state streams -----------------------------------------------------------
  // Sends a call through a view. Outside a room it reaches nobody and the outcome says not to run it
  // locally either (a failure). Operation names are checked by the engine before they get here.
  Result<CallOutcome> call(uint32_t viewId, std::string_view operation, CallTarget target,
                           std::vector<WireValue> args, CallOptions options = {});
  // Queues a view's record for the next send. Only the owner may write; the values are read back on
  // the other peers in the same slot order.
  Status writeState(uint32_t viewId, std::vector<WireValue> values, StreamMode mode = StreamMode::Unreliable);
  void setSendRate(int perSecond);
  void setStreamRate(int perSecond);
  int sendRate() const { return sendRate_; }
  int streamRate() const { return streamRate_; }
  // True once per stream interval (and then false until the next): time to write the owned views.
  // Intervals are aligned to the room clock, so the peers of a room tick together.
  bool streamTickDue();
  // The local clock's time (localMicros) at which streamTickDue() next says true: now when it would
  // say true now, INT64_MAX while it never will (no stream rate, not in a room).
  int64_t nextStreamTickMicros();

  // --- clock ------------------------------------------------------------------------------------
  // The room clock: the service's time, in microseconds and in seconds. Runs on the local clock
  // until the first ping has come back.
  int64_t roomTimeMicros();
  double roomTime() { return static_cast<double>(roomTimeMicros()) * 1e-6; }
  bool clockSynchronised() const { return clock_.synchronised(); }
  int64_t roundTripMicros() const { return clock_.lastRoundTrip(); }

  // --- diagnostics ------------------------------------------------------------------------------
  // Messages queued here plus packets the transport has not yet seen acknowledged.
  size_t sendBacklog() const;
  // Incoming messages dropped: malformed, or for views this peer does not know.
  uint64_t droppedIncoming() const { return droppedIncoming_; }
  // What the fault shim did to this connection's datagrams; null while it is off.
  const FaultCounters* faultCounters() const;

  // Test hook: sends a message as it is (bypassing the checks above), to show what the service does
  // with a misbehaving peer.
  Status sendRaw(const protocol::Message& message);
  // Test hook: the clock that times probes, deadlines and the send rate (steady microseconds by
  // default), so a test can step time instead of waiting for it. The room clock's samples use it too.
  void setClock(std::function<int64_t()> micros) { clock_source_ = std::move(micros); }

 private:
  struct Impl;  // keeps ENet out of this header
  struct ViewEntry {
    uint32_t owner = 0;  // 0 for scene views: their owner is the master
    uint32_t objectView = 0;
  };
  struct StreamRecord {
    std::vector<WireValue> values;
  };

  int64_t localMicros() const;
  Status openTransport();
  void followRedirect(protocol::JoinRedirect&& m);
  bool roomReady(std::string_view what, std::string& problem) const;
  Status queue(const protocol::Message& message);
  void push(RoomEvent event);
  void handleMessage(protocol::Message&& message, int64_t receivedAt);
  void onRoomJoined(protocol::RoomJoined&& m);
  void onState(protocol::StateBatch&& m);
  void onConnectionClosed(DisconnectReason reason);
  void setProblem(std::string reason);
  void watchLiveness(int64_t now);
  void checkJoinDeadline(int64_t now);
  Status startJoin(const protocol::Message& request, protocol::JoinRequest kind);
  void clearRoom();
  void sendPing(int64_t now);
  void sendPendingStates();
  void requestViewBlockIfLow();

  std::unique_ptr<Impl> impl_;
  ConnectSettings settings_;
  std::function<int64_t()> clock_source_;
  ConnectionProblem problem_;
  uint64_t sessionToken_ = 0;  // of the last session the service accepted; ends it on the next Hello
  int64_t lastHeard_ = 0;      // when anything last came from the service
  int64_t probeSince_ = 0;     // the first probe still unanswered, 0 for none
  int64_t lastProbe_ = 0;
  int64_t joinDeadline_ = 0;  // of the join under way, 0 for none
  protocol::JoinRequest joinKind_ = protocol::JoinRequest::Random;
  int abandonedJoins_ = 0;     // joins given up at their deadline whose answers may still come
  bool helloRefused_ = false;  // the service said why it would not take this connection
  // A join sent on to another node: its transport is being made (redirecting_), then the join is
  // carried on there (redirectedJoin_) with the seat the first node reserved.
  bool redirecting_ = false;
  bool redirectedJoin_ = false;
  std::string redirectRoom_;
  uint64_t redirectReservation_ = 0;
  int quietLobbyJoins_ = 0;
  ConnectionState state_ = ConnectionState::Disconnected;
  bool disconnectRequested_ = false;
  bool inLobby_ = false;
  bool paused_ = false;
  std::deque<RoomEvent> events_;

  std::string playerName_;
  protocol::ServiceStats stats_;
  std::vector<protocol::RoomListing> roomList_;

  std::string roomName_;
  int maxPlayers_ = 0;
  uint32_t localActor_ = 0;
  uint32_t masterActor_ = 0;
  uint32_t masterSwitch_ = 0;
  std::vector<RoomPlayer> players_;
  std::vector<std::pair<uint32_t, uint32_t>> viewBlocks_;  // [first, end), oldest first
  uint32_t nextViewId_ = 0;
  bool blockRequested_ = false;
  std::unordered_map<uint32_t, ViewEntry> views_;
  std::unordered_map<uint32_t, StreamRecord> received_;  // last record of each remote view
  std::unordered_map<uint32_t, StreamRecord> sent_;      // last record written, for changed-only mode
  std::unordered_map<uint32_t, uint16_t> lastSequence_;  // per sender
  std::unordered_map<std::string, uint16_t> operationIds_;
  std::vector<std::string> operationNames_;
  protocol::StateBatch pendingUnreliable_;
  protocol::StateBatch pendingReliable_;
  uint16_t streamSequence_ = 0;

  int sendRate_ = 0;
  int streamRate_ = 10;
  int64_t nextSend_ = 0;
  int64_t lastStreamTick_ = INT64_MIN;
  uint64_t roomPhase_ = 0;  // offsets the room's stream ticks within the interval
  RoomClock clock_;
  int64_t nextPing_ = 0;
  int pingsAnswered_ = 0;
  uint64_t droppedIncoming_ = 0;
};

}  // namespace quelmo::net
