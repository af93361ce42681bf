/*
 * Runs one client's session with the room service over ENet. poll() reads the transport, and
 * handleMessage() updates the local copy of the room and queues events, which nextEvent() or
 * dispatch() hands to the game. Outgoing messages wait in an outbox and stream records in per-view
 * maps until flush() sends them; clock pings skip both. state_ decides which requests are
 * accepted, and clearRoom() drops the room's data on a join, a leave and a lost connection.
 * Nothing is received and no deadline is noticed unless poll() is called regularly.
 */
#include "platform/net/room_connection.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "platform/core/overloaded.h"
#include "platform/net/enet_setup.h"

namespace quelmo::net {

using namespace protocol;

namespace {

constexpr size_t kClientWaitingBytes = 4 * 1024 * 1024;
constexpr int kQuickPings = 8;  // sent close together after connecting, so the clock settles fast
// Ping gaps in microseconds: 50 ms until kQuickPings answers have come, one second from then on.
constexpr int64_t kQuickPingMicros = 50'000;
constexpr int64_t kPingMicros = 1'000'000;

// "5 s", "1.2 s".
std::string secondsText(uint32_t ms) {
  std::string text = std::to_string(ms / 1000);
  // Cut to a tenth, not rounded: 1250 gives "1.2 s" and 1050 gives "1.0 s".
  if (ms % 1000 != 0) text += "." + std::to_string(ms % 1000 / 100);
  return text + " s";
}

}  // namespace

// Owns the ENet host and the packets not yet handed to it. The peer is part of the host and dies
// with it, so `peer` must be null by the time the host is destroyed; null also means there is
// nobody to send to.
struct RoomConnection::Impl {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  std::unique_ptr<DatagramFaults> faults;  // only while faults are asked for
  struct Outgoing {
    uint8_t channel;
    ENetPacket* packet;
  };
  std::deque<Outgoing> outbox;
  // Local time by which a connect, or the connect to another node after a redirect, must have got
  // its Welcome.
  int64_t connectDeadline = 0;
  uint32_t lastTransportReceive = 0;  // the peer's last receive time as last seen (only its changes count)
  // When the transport connected and Hello went out: the send time of the clock's first sample.
  int64_t helloSentAt = 0;
  // Pending views and records of the next send, by view so that a second write in one tick replaces.
  struct PendingRecord {
    uint8_t slotCount = 0;
    // Bit i stands for slot i; only slots with their bit set go on the wire.
    uint32_t mask = 0;
    std::vector<WireValue> values;  // the full record
  };
  std::map<uint32_t, PendingRecord> unreliable;
  std::map<uint32_t, PendingRecord> reliable;
  // Objects by their own view: all their view ids.
  std::unordered_map<uint32_t, std::vector<uint32_t>> objects;

  void dropOutbox() {
    for (Outgoing& o : outbox) enet_packet_destroy(o.packet);
    outbox.clear();
  }
  // Ends the transport. A peer that may still hold a session on the service (whatever its state:
  // connected, half-way through the handshake, saying goodbye) is told so at once, so the service does
  // not keep a ghost of it until a timeout.
  void close() {
    dropOutbox();
    if (peer != nullptr) {
      enet_host_flush(host);  // a goodbye queued with disconnect() goes out first
      // With a goodbye already on its way the peer only needs resetting; otherwise
      // enet_peer_disconnect_now() sends one and resets. Neither raises a disconnect event, so a
      // caller that wants the game to hear of the end has to call onConnectionClosed() itself.
      if (peer->state == ENET_PEER_STATE_DISCONNECTING) {
        enet_peer_reset(peer);
      } else {
        enet_peer_disconnect_now(peer, 0);
      }
    }
    peer = nullptr;
    // The shim is attached to the host, so it goes while the host still exists.
    faults.reset();
    if (host != nullptr) enet_host_destroy(host);
    host = nullptr;
  }
  ~Impl() { close(); }
};

RoomConnection::RoomConnection() : impl_(std::make_unique<Impl>()) {}

// Defined where Impl is complete, which deleting it requires. ~Impl closes the transport; no
// Disconnected event is pushed.
RoomConnection::~RoomConnection() = default;

int64_t RoomConnection::localMicros() const {
  if (clock_source_) return clock_source_();
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string RoomConnection::address() const {
  return settings_.host + ":" + std::to_string(settings_.port);
}

void RoomConnection::setProblem(std::string reason) {
  problem_ = ConnectionProblem{address(), std::move(reason)};
}

// True from the Welcome until the session ends. It stays true during a redirect, when state_ is
// still Joining but the transport is being opened anew, which is why poll() tests redirecting_ as
// well.
bool RoomConnection::isConnected() const {
  switch (state_) {
    case ConnectionState::ConnectedToMaster:
    case ConnectionState::JoiningLobby:
    case ConnectionState::JoinedLobby:
    case ConnectionState::Joining:
    case ConnectionState::Joined:
    case ConnectionState::Leaving:
      return true;
    default:
      return false;
  }
}

// Starts a connection and returns before it is up: success means only that the attempt has begun,
// and the outcome arrives as an event through poll(). The texts are checked before anything is
// touched, so a rejected one leaves a running session as it was.
Status RoomConnection::connect(const ConnectSettings& settings) {
  if (settings.appId.empty()) return Status::failure("connect: the application id is empty");
  if (settings.appId.size() > kMaxAppIdBytes || !isLabelText(settings.appId)) {
    return Status::failure("connect: the application id is longer than 64 bytes or has control characters");
  }
  if (settings.gameVersion.size() > kMaxGameVersionBytes || !isLabelText(settings.gameVersion)) {
    return Status::failure("connect: the game version is longer than 32 bytes or has control characters");
  }
  // The old session is closed first, and the game gets its Disconnected event unless it was
  // already told. This has to come before settings_ is replaced and the state below is reset.
  if (impl_->host != nullptr) {
    impl_->close();
    if (state_ != ConnectionState::Disconnected) onConnectionClosed(DisconnectReason::None);
  }
  settings_ = settings;
  if (auto opened = openTransport(); !opened.ok()) return opened;
  state_ = ConnectionState::Connecting;
  joinDeadline_ = 0;
  abandonedJoins_ = 0;
  helloRefused_ = false;
  lastHeard_ = localMicros();
  probeSince_ = 0;
  lastProbe_ = 0;
  disconnectRequested_ = false;
  paused_ = false;
  inLobby_ = false;
  stats_ = {};
  roomList_.clear();
  clock_.reset();
  pingsAnswered_ = 0;
  impl_->connectDeadline = localMicros() + static_cast<int64_t>(settings.timeoutMs) * 1000;
  return success();
}

// Opens a host and begins the connect to settings_.host, for both connect() and followRedirect().
// It leaves state_ to the caller. Each failure after the host is created closes it again, so a
// failed call leaves no transport behind.
Status RoomConnection::openTransport() {
  initialiseEnet();
  const ConnectSettings& settings = settings_;
  ENetAddress address{};
  if (enet_address_set_host(&address, settings.host.c_str()) != 0) {
    setProblem("cannot resolve the host name");
    return Status::failure("connect: cannot resolve host \"" + settings.host + "\"");
  }
  address.port = settings.port;
  ENetAddress local{};
  if (!settings.bindAddress.empty() && enet_address_set_host_ip(&local, settings.bindAddress.c_str()) != 0) {
    return Status::failure("connect: \"" + settings.bindAddress + "\" is not a local IP address");
  }
  // A single outgoing peer, with no limit on bandwidth in either direction. Without a bind address
  // the system picks the local one.
  impl_->host = enet_host_create(settings.bindAddress.empty() ? nullptr : &local, 1, kChannelCount, 0, 0);
  if (impl_->host == nullptr) {
    setProblem("cannot open a UDP socket");
    return Status::failure("connect: cannot open a UDP socket");
  }
  // Faults given in the settings win over those from the environment.
  const auto faults = settings.faults ? Result<FaultSettings>(*settings.faults) : faultSettingsFromEnvironment();
  if (!faults.ok()) {
    impl_->close();
    return Status::failure("connect: " + faults.error());
  }
  if (faults.value().active()) {
    // Attached before the connect begins, so the handshake goes through the faults too.
    auto shim = DatagramFaults::attach(impl_->host, faults.value());
    if (!shim.ok()) {
      impl_->close();
      return Status::failure("connect: " + shim.error());
    }
    impl_->faults = std::move(shim).value();
  }
  // Nothing the service sends is near ENet's 32 MiB defaults.
  impl_->host->maximumPacketSize = kMaxMessageBytes;
  impl_->host->maximumWaitingData = kClientWaitingBytes;
  impl_->peer = enet_host_connect(impl_->host, &address, kChannelCount, 0);
  if (impl_->peer == nullptr) {
    impl_->close();
    return Status::failure("connect: no free peer to connect with");
  }
  // ENet's own limits for a reliable packet that is not acknowledged: it may give the peer up from
  // half of timeoutMs on, and does so at the latest after all of it.
  enet_peer_timeout(impl_->peer, ENET_PEER_TIMEOUT_LIMIT, settings.timeoutMs / 2, settings.timeoutMs);
  // Set here because a redirect opens its transport without passing through connect().
  impl_->connectDeadline = localMicros() + static_cast<int64_t>(settings.timeoutMs) * 1000;
  return success();
}

// The room is on another node of the service: off to it, with the name and the lobby kept, and the
// join carried on there with the seat held for this client. The game sees one join.
void RoomConnection::followRedirect(JoinRedirect&& m) {
  // Splits at the last colon, so that a host which contains colons itself stays whole. atoi gives
  // 0 for text that is not a number, and the range check below refuses that.
  const size_t colon = m.address.rfind(':');
  const int port = colon == std::string::npos ? 0 : std::atoi(m.address.c_str() + colon + 1);
  // Ends the join but keeps the connection to the present node, so it may be used only before
  // close() below. The event matches the kind of join the game asked for.
  auto fail = [&](std::string text) {
    state_ = inLobby_ ? ConnectionState::JoinedLobby : ConnectionState::ConnectedToMaster;
    joinDeadline_ = 0;
    if (joinKind_ == JoinRequest::Random || joinKind_ == JoinRequest::RandomOrCreate) {
      push(RandomJoinFailed{RefusalCode::RoomNotFound, std::move(text)});
    } else {
      push(JoinFailed{joinKind_, RefusalCode::RoomNotFound, std::move(text)});
    }
  };
  if (colon == std::string::npos || colon == 0 || port <= 0 || port > 65535) {
    fail("the service sent this join to \"" + m.address + "\", which is no address");
    return;
  }
  impl_->close();  // the goodbye ends the session on the node left behind
  settings_.host = m.address.substr(0, colon);
  settings_.port = static_cast<uint16_t>(port);
  // The old node has been left by now, so a failure here ends the whole connection instead of just
  // the join.
  if (auto opened = openTransport(); !opened.ok()) {
    onConnectionClosed(DisconnectReason::None);
    return;
  }
  // Two flags with different lives: redirecting_ lasts until the new node's Welcome,
  // redirectedJoin_ until the join is answered. state_ stays Joining throughout.
  redirecting_ = true;
  redirectRoom_ = std::move(m.room);
  redirectReservation_ = m.reservation;
  redirectedJoin_ = true;
  sessionToken_ = 0;  // the session was the other node's
  const int64_t now = localMicros();
  lastHeard_ = now;
  probeSince_ = 0;
  lastProbe_ = 0;
  // The join gets its full time again on the new node. The clock starts over as well, and the
  // zeroed answer count brings back the quick pings.
  joinDeadline_ = now + static_cast<int64_t>(settings_.joinTimeoutMs) * 1000;
  clock_.reset();
  pingsAnswered_ = 0;
}

void RoomConnection::disconnect() {
  if (impl_->peer == nullptr) return;
  // Before a Welcome there is no session to wind down, so the transport closes at once and the
  // event is pushed right here.
  if (state_ == ConnectionState::Connecting || redirecting_) {
    impl_->close();
    onConnectionClosed(DisconnectReason::None);
    return;
  }
  flush();
  disconnectRequested_ = true;
  state_ = ConnectionState::Disconnecting;
  // ENet sends what is already queued before it disconnects. The end is reported later, when
  // poll() receives the disconnect event, so poll() has to keep running.
  enet_peer_disconnect_later(impl_->peer, 0);
  enet_host_flush(impl_->host);
}

// The common end of a connection, whoever closed it: records the problem, drops the room and
// pushes Disconnected. It must run while state_ still holds the old state, because the timeout
// text depends on whether the connection had been established.
void RoomConnection::onConnectionClosed(DisconnectReason reason) {
  switch (reason) {
    // An end that was asked for, or a session that was replaced, is not recorded as a problem.
    case DisconnectReason::None:
    case DisconnectReason::Replaced:
      break;
    case DisconnectReason::Timeout:
      setProblem(state_ == ConnectionState::Connecting
                     ? "no answer within " + secondsText(settings_.timeoutMs)
                     : "connection lost: no answer for " + secondsText(settings_.lossTimeoutMs));
      break;
    default:
      // After a refused Hello the refusal has already stored a more exact reason, which the
      // general one must not overwrite.
      if (!helloRefused_) setProblem(std::string(disconnectReasonName(reason)));
      break;
  }
  impl_->dropOutbox();
  impl_->peer = nullptr;
  redirecting_ = false;
  redirectedJoin_ = false;
  quietLobbyJoins_ = 0;
  clearRoom();
  inLobby_ = false;
  stats_ = {};
  state_ = ConnectionState::Disconnected;
  // Held traffic belongs to a connection that is gone; the news that it went must still get through.
  if (paused_) events_.clear();
  push(Disconnected{reason});
}

// One round of work: read all that has arrived, then check the deadlines, then send if the send
// rate allows. It does not block, as the transport is serviced with a wait of 0.
void RoomConnection::poll() {
  Impl& t = *impl_;
  if (t.host == nullptr) return;
  if (t.faults) t.faults->release();
  ENetEvent event;
  // Host and peer are tested again on each pass because handling an event can close the transport
  // or, on a redirect, replace it.
  while (t.host != nullptr && t.peer != nullptr && enet_host_service(t.host, &event, 0) > 0) {
    // Stamped when the transport hands the event over, for the clock samples.
    const int64_t at = localMicros();
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        // Hello is sent as soon as the transport connects. Its token is the one from the last
        // Welcome, which connect() keeps and a redirect sets to 0.
        t.helloSentAt = at;
        lastHeard_ = at;
        (void)queue(
            Hello{kProtocolVersion, settings_.appId, settings_.gameVersion, playerName_, sessionToken_});
        flush();
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        lastHeard_ = at;
        probeSince_ = 0;
        auto decoded =
            decodeServerMessage(std::span<const uint8_t>(event.packet->data, event.packet->dataLength));
        enet_packet_destroy(event.packet);
        // A message that cannot be decoded is counted and skipped; the connection stays up.
        if (!decoded.ok()) {
          ++droppedIncoming_;
          break;
        }
        handleMessage(std::move(decoded).value(), at);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        // A disconnect this side asked for has no reason to report. Otherwise the event carries
        // the service's reason, and 0 is taken as a timeout.
        DisconnectReason reason = disconnectRequested_ ? DisconnectReason::None
                                  : event.data != 0    ? static_cast<DisconnectReason>(event.data)
                                                       : DisconnectReason::Timeout;
        t.peer = nullptr;
        onConnectionClosed(reason);
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  const int64_t now = localMicros();
  // A disconnect event leaves the host without a peer. The host is destroyed here and not while
  // its events are being read.
  if (t.peer == nullptr) {
    if (t.host != nullptr) t.close();
    return;
  }
  // Also covers a transport that did connect but got no Welcome.
  if ((state_ == ConnectionState::Connecting || redirecting_) && now > t.connectDeadline) {
    t.close();
    onConnectionClosed(DisconnectReason::Timeout);
    return;
  }
  if (isConnected() && !redirecting_) {
    // The transport's own pings and acknowledgements count as the service's voice too: an idle
    // connection hears from it every half second without a probe of ours.
    if (t.peer->lastReceiveTime != t.lastTransportReceive) {
      t.lastTransportReceive = t.peer->lastReceiveTime;
      lastHeard_ = now;
      probeSince_ = 0;
    }
    watchLiveness(now);
    // watchLiveness() may just have closed the transport, and sendPing() needs a peer.
    if (t.peer == nullptr) return;
    checkJoinDeadline(now);
    if (now >= nextPing_) sendPing(now);
  }
  if (sendRate_ <= 0 || now >= nextSend_) {
    flush();
    // Counting from the planned time keeps the average rate. At 20 a second, a send due at
    // 1,000,000 and made at 1,010,000 puts the next at 1,050,000. After a long stall `now` wins,
    // so the missed sends are not made up in a burst.
    if (sendRate_ > 0) nextSend_ = std::max(nextSend_ + 1'000'000 / sendRate_, now);
  }
}

// Everything that arrived has been read: silence now is the service's. After 600 ms of it (the
// transport pings every 500 ms) a probe (a clock ping) goes out, one every 250 ms while it lasts; a
// probe unanswered for lossTimeoutMs ends the connection. Counting from the probe, not from the last
// packet, keeps a frame that stalled for seconds from passing for a lost service: the probe only leaves
// once the loop runs again.
void RoomConnection::watchLiveness(int64_t now) {
  constexpr int64_t kProbeAfter = 600'000;
  constexpr int64_t kProbeEvery = 250'000;
  if (probeSince_ != 0 && now - probeSince_ >= int64_t{settings_.lossTimeoutMs} * 1000) {
    impl_->close();
    onConnectionClosed(DisconnectReason::Timeout);
    return;
  }
  if (now - lastHeard_ >= kProbeAfter && now - lastProbe_ >= kProbeEvery) {
    sendPing(now);
    lastProbe_ = now;
    // Only the first probe of a silence starts the count; repeats leave it alone. With a
    // lossTimeoutMs of 3000 and frequent polls, a service last heard at 0 is probed at 600 ms and
    // given up at 3600 ms.
    if (probeSince_ == 0) probeSince_ = now;
  }
}

void RoomConnection::checkJoinDeadline(int64_t now) {
  if (state_ != ConnectionState::Joining || joinDeadline_ == 0 || now < joinDeadline_) return;
  joinDeadline_ = 0;
  // The service may still answer this join. The count lets handleMessage() recognise that late
  // answer and keep it from the game, which has been told of the failure.
  ++abandonedJoins_;
  state_ = inLobby_ ? ConnectionState::JoinedLobby : ConnectionState::ConnectedToMaster;
  const std::string text = "no answer from the service within " + secondsText(settings_.joinTimeoutMs);
  if (joinKind_ == JoinRequest::Random || joinKind_ == JoinRequest::RandomOrCreate) {
    push(RandomJoinFailed{RefusalCode::NoAnswer, text});
  } else {
    push(JoinFailed{joinKind_, RefusalCode::NoAnswer, text});
  }
}

void RoomConnection::flush() {
  Impl& t = *impl_;
  // Until the transport is connected, whatever is handed to it would be dropped.
  if (t.peer == nullptr || t.peer->state != ENET_PEER_STATE_CONNECTED) return;
  // Records are queued behind the messages already in the outbox, so an instantiate written this
  // tick is handed over before the state of its views.
  sendPendingStates();
  for (Impl::Outgoing& o : t.outbox) {
    // ENet takes ownership of a packet only when the send succeeds; otherwise it has to be
    // destroyed here.
    if (enet_peer_send(t.peer, o.channel, o.packet) != 0) enet_packet_destroy(o.packet);
  }
  t.outbox.clear();
  enet_host_flush(t.host);
}

std::optional<RoomEvent> RoomConnection::nextEvent() {
  if (events_.empty()) return std::nullopt;
  // While paused, only a Disconnected at the front gets through.
  if (paused_ && !std::holds_alternative<Disconnected>(events_.front())) return std::nullopt;
  RoomEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

// Takes events one at a time instead of emptying the queue first: events pushed by a listener are
// delivered in the same run, and a pause that begins inside a listener holds back the rest.
void RoomConnection::dispatch(RoomListener& l) {
  while (auto event = nextEvent()) {
    std::visit(Overloaded{
                   [&](const ConnectedToMaster&) { l.onConnectedToMaster(); },
                   [&](const LobbyJoined&) { l.onLobbyJoined(); },
                   [&](const RandomJoinFailed& e) { l.onRandomJoinFailed(e); },
                   [&](const JoinFailed& e) { l.onJoinFailed(e); },
                   [&](const RoomJoined& e) { l.onRoomJoined(e); },
                   [&](const RoomLeft&) { l.onRoomLeft(); },
                   [&](const Disconnected& e) { l.onDisconnected(e); },
                   [&](const PlayerEntered& e) { l.onPlayerEntered(e); },
                   [&](const PlayerLeft& e) { l.onPlayerLeft(e); },
                   [&](const MasterSwitched& e) { l.onMasterSwitched(e); },
                   [&](const PlayerRenamed& e) { l.onPlayerRenamed(e); },
                   [&](const ObjectInstantiated& e) { l.onObjectInstantiated(e); },
                   [&](const ObjectDestroyed& e) { l.onObjectDestroyed(e); },
                   [&](const CallReceived& e) { l.onCall(e); },
                   [&](const StateReceived& e) { l.onState(e); },
                   [&](const Refused& e) { l.onRefused(e); },
               },
               *event);
  }
}

void RoomConnection::push(RoomEvent event) {
  events_.push_back(std::move(event));
}

// Encodes at once, so the caller's message may change afterwards. Success means the packet is in
// the outbox, not that it was sent: it waits there for flush(), and while the transport is still
// connecting it stays.
Status RoomConnection::queue(const Message& message) {
  Impl& t = *impl_;
  if (t.peer == nullptr) return Status::failure("not connected");
  auto bytes = encodeMessage(message);
  if (!bytes.ok()) return Status::failure(bytes.error());
  const Channel channel = channelOf(message);
  // Without the reliable flag ENet may lose a packet, but it does not deliver an older one after a
  // newer one on the same channel.
  const bool reliable = channel == Channel::Control || channel == Channel::Room;
  ENetPacket* packet = enet_packet_create(bytes.value().data(), bytes.value().size(),
                                          reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  t.outbox.push_back({static_cast<uint8_t>(channel), packet});
  return success();
}

const FaultCounters* RoomConnection::faultCounters() const {
  return impl_->faults ? &impl_->faults->counters() : nullptr;
}

// Skips the checks on state_ and on the room, and changes neither; only the encoding and the
// presence of a peer can make it fail.
Status RoomConnection::sendRaw(const Message& message) {
  return queue(message);
}

void RoomConnection::sendPing(int64_t now) {
  Impl& t = *impl_;
  // The ping carries its own send time, which the Pong brings back, so no list of open pings is
  // needed and a lost one costs nothing.
  auto bytes = encodeMessage(Ping{now});
  ENetPacket* packet =
      enet_packet_create(bytes.value().data(), bytes.value().size(), ENET_PACKET_FLAG_UNSEQUENCED);
  // Straight out, past the send rate: the clock needs the send time to be the time it left.
  if (enet_peer_send(t.peer, static_cast<uint8_t>(Channel::Clock), packet) != 0) enet_packet_destroy(packet);
  enet_host_flush(t.host);
  // Counts answers, not pings sent, so lost pings make the quick phase longer.
  nextPing_ = now + (pingsAnswered_ < kQuickPings ? kQuickPingMicros : kPingMicros);
}

// --- incoming ------------------------------------------------------------------------------------

void RoomConnection::handleMessage(Message&& message, int64_t receivedAt) {
  const ConnectionState lobbyOrMaster =
      inLobby_ ? ConnectionState::JoinedLobby : ConnectionState::ConnectedToMaster;
  std::visit(
      Overloaded{
          [&](Welcome& m) {
            // A Welcome counts only while one is awaited; at other times it would throw state_
            // back to ConnectedToMaster.
            if (state_ != ConnectionState::Connecting && !redirecting_) return;
            clock_.addSample(impl_->helloSentAt, m.serverTimeMicros, receivedAt);
            sessionToken_ = m.sessionToken;
            // The new node after a redirect: join its lobby if the game was in one, then claim the
            // reserved seat. No ConnectedToMaster event is pushed, because for the game the
            // connection never ended.
            if (redirecting_) {
              redirecting_ = false;
              nextPing_ = 0;
              if (inLobby_) {
                // Marks the lobby answer to come as one the game is not told about.
                ++quietLobbyJoins_;
                (void)queue(JoinLobby{});
              }
              (void)queue(JoinReserved{std::move(redirectRoom_), redirectReservation_});
              flush();
              return;
            }
            problem_ = {};
            state_ = ConnectionState::ConnectedToMaster;
            nextPing_ = 0;
            push(ConnectedToMaster{});
            if (settings_.autoJoinLobby) (void)joinLobby();
          },
          [&](ServiceStats& m) { stats_ = m; },
          [&](RoomList& m) { roomList_ = std::move(m.rooms); },
          [&](protocol::LobbyJoined&) {
            inLobby_ = true;
            if (quietLobbyJoins_ > 0) {
              --quietLobbyJoins_;  // the lobby of the node a redirect led to: the game is in it already
              return;
            }
            // If a join was started while the lobby was still being entered, state_ is Joining by
            // now and must stay so.
            if (state_ == ConnectionState::JoiningLobby) state_ = ConnectionState::JoinedLobby;
            push(LobbyJoined{});
          },
          [&](JoinRefused& m) {
            if (state_ != ConnectionState::Joining && abandonedJoins_ > 0) {
              --abandonedJoins_;  // the answer to a join given up at its deadline
              return;
            }
            // Uses the state worked out before the visit: back to the lobby if the client had
            // entered one, else to the plain connection.
            if (state_ == ConnectionState::Joining) state_ = lobbyOrMaster;
            joinDeadline_ = 0;
            // A join carried on at another node is answered as the join the game asked for.
            if (std::exchange(redirectedJoin_, false)) m.request = joinKind_;
            if (m.request == JoinRequest::Random) {
              push(RandomJoinFailed{m.code, std::move(m.text)});
            } else {
              push(JoinFailed{m.request, m.code, std::move(m.text)});
            }
          },
          [&](JoinRedirect& m) {
            if (state_ != ConnectionState::Joining) {
              if (abandonedJoins_ > 0) --abandonedJoins_;  // the answer to a join given up at its deadline
              return;
            }
            followRedirect(std::move(m));
          },
          [&](protocol::RoomJoined& m) {
            redirectedJoin_ = false;
            if (state_ != ConnectionState::Joining && abandonedJoins_ > 0) {
              // Too late: the join was given up and reported failed. Out again at once; the count
              // stays for the RoomLeft that answers this leave.
              (void)queue(LeaveRoom{});
              return;
            }
            onRoomJoined(std::move(m));
          },
          [&](protocol::RoomLeft&) {
            // The answer to the leave sent for a join that succeeded too late; it settles that
            // join's count.
            if (state_ != ConnectionState::Leaving && state_ != ConnectionState::Joined &&
                abandonedJoins_ > 0) {
              --abandonedJoins_;
              return;
            }
            clearRoom();
            state_ = lobbyOrMaster;
            push(RoomLeft{});
          },
          [&](protocol::PlayerEntered& m) {
            if (!inRoom()) return;
            // players_ stays sorted by actor number, which this search relies on; onRoomJoined()
            // sorts the first list.
            auto at = std::lower_bound(players_.begin(), players_.end(), m.actor,
                                       [](const RoomPlayer& p, uint32_t a) { return p.actor < a; });
            players_.insert(at, RoomPlayer{m.actor, m.name});
            push(PlayerEntered{m.actor, std::move(m.name)});
          },
          [&](protocol::PlayerLeft& m) {
            if (!inRoom()) return;
            std::erase_if(players_, [&](const RoomPlayer& p) { return p.actor == m.actor; });
            // Forget the stream sequence with the player, so that it is not compared with anything
            // later.
            lastSequence_.erase(m.actor);
            push(PlayerLeft{m.actor});
          },
          [&](protocol::MasterSwitched& m) {
            if (!inRoom()) return;
            masterActor_ = m.actor;
            masterSwitch_ = m.switchNumber;
            push(MasterSwitched{m.actor, m.switchNumber});
          },
          [&](protocol::PlayerRenamed& m) {
            for (RoomPlayer& p : players_) {
              if (p.actor == m.actor) p.name = m.name;
            }
            push(PlayerRenamed{m.actor, std::move(m.name)});
          },
          [&](ViewBlockGranted& m) {
            // Blocks are half-open: first 2000 and count 100 is stored as 2000 to 2100, with 2099
            // the last id to use.
            viewBlocks_.emplace_back(m.first, m.first + m.count);
            // nextViewId_ always belongs to the front block. It moves here only if the new block
            // is that one; otherwise instantiate() gets to it once the earlier blocks are used up.
            if (viewBlocks_.size() == 1) nextViewId_ = m.first;
            blockRequested_ = false;
          },
          [&](OperationName& m) {
            // Operation numbers start at 1, with 0 in a call meaning that the name is written out.
            // A gap left by resizing holds empty names, which the call handler treats as unknown.
            if (operationNames_.size() < m.id) operationNames_.resize(m.id);
            operationNames_[m.id - 1] = m.name;
            operationIds_[m.name] = m.id;
          },
          [&](Instantiate& m) {
            if (!inRoom()) return;
            // The first id is the object's own view. Every id of the object points to it, and
            // impl_->objects has its entry under it alone.
            const uint32_t objectView = m.viewIds.front();
            for (uint32_t id : m.viewIds) views_[id] = ViewEntry{m.sender, objectView};
            impl_->objects[objectView] = m.viewIds;
            push(ObjectInstantiated{m.sender, std::move(m.resourcePath), m.position, m.rotation,
                                    std::move(m.viewIds), std::move(m.data)});
          },
          [&](Destroy& m) {
            // Finds an object only by its own view; the id of a child view or a scene view counts
            // as dropped.
            auto object = impl_->objects.find(m.viewId);
            if (!inRoom() || object == impl_->objects.end()) {
              ++droppedIncoming_;  // destroyed here already
              return;
            }
            for (uint32_t id : object->second) {
              views_.erase(id);
              received_.erase(id);
            }
            impl_->objects.erase(object);
            push(ObjectDestroyed{m.viewId, m.sender});
          },
          [&](Call& m) {
            std::string operation = std::move(m.operationName);
            if (m.operationId != 0) {
              if (m.operationId > operationNames_.size() || operationNames_[m.operationId - 1].empty()) {
                ++droppedIncoming_;
                return;
              }
              operation = operationNames_[m.operationId - 1];
            }
            // A call can arrive after its view was destroyed here, so it is counted and dropped.
            if (!inRoom() || !views_.contains(m.viewId)) {
              ++droppedIncoming_;
              return;
            }
            push(CallReceived{m.sender, m.viewId, std::move(operation), m.target, std::move(m.args)});
          },
          [&](StateBatch& m) { onState(std::move(m)); },
          [&](Pong& m) {
            clock_.addSample(m.clientMicros, m.serverMicros, receivedAt);
            ++pingsAnswered_;
          },
          [&](Refusal& m) {
            if (m.refused == MessageType::Hello) {
              // Remembered for the disconnect that may follow, so that this reason is kept.
              helloRefused_ = true;
              setProblem(std::string(refusalCodeName(m.code)) + ": " + m.text);
            }
            push(Refused{m.refused, m.code, m.viewId, std::move(m.text)});
          },
          [&](auto& m) {
            // Only messages a server never sends may fall through to here (the decoder refuses them).
            static_assert(std::decay_t<decltype(m)>::kOrigin == Origin::Client,
                          "a server message is unhandled");
            ++droppedIncoming_;
          },
      },
      message);
}

void RoomConnection::onRoomJoined(protocol::RoomJoined&& m) {
  const bool createdInstead = m.created && joinKind_ == JoinRequest::RandomOrCreate;
  joinDeadline_ = 0;
  // Clears first, since everything below fills the same fields. Registered scene views survive it.
  clearRoom();
  state_ = ConnectionState::Joined;
  roomName_ = m.roomName;
  // FNV-1a: the same on every peer, whatever its standard library.
  roomPhase_ = 14695981039346656037ull;
  // The loop variable is unsigned, as plain char is signed on some platforms: bytes from 0x80 up
  // would then give another hash and another stream phase.
  for (unsigned char ch : roomName_) roomPhase_ = (roomPhase_ ^ ch) * 1099511628211ull;
  maxPlayers_ = m.maxPlayers;
  localActor_ = m.localActor;
  masterActor_ = m.masterActor;
  masterSwitch_ = m.masterSwitch;
  for (protocol::Member& member : m.members)
    players_.push_back(RoomPlayer{member.actor, std::move(member.name)});
  std::sort(players_.begin(), players_.end(),
            [](const RoomPlayer& a, const RoomPlayer& b) { return a.actor < b.actor; });
  // Without a block in the join answer, the first instantiate() finds no ids, asks for a block and
  // fails.
  if (m.viewBlockCount > 0) {
    viewBlocks_.emplace_back(m.viewBlockFirst, m.viewBlockFirst + m.viewBlockCount);
    nextViewId_ = m.viewBlockFirst;
  }
  // Joining or creating was one step on the service; the client still reports a random join that
  // found no room before the room it created.
  if (createdInstead)
    push(RandomJoinFailed{RefusalCode::NoOpenRoom, "no open room; created room " + m.roomName});
  push(RoomJoined{m.roomName, m.localActor});
}

// Merges a batch into the last known record of each view and pushes one event a view. A batch that
// is out of date is dropped whole; an entry for an unknown view is skipped alone.
void RoomConnection::onState(StateBatch&& m) {
  if (!inRoom()) return;
  if (!m.reliable) {
    auto [last, fresh] = lastSequence_.try_emplace(m.sender, m.sequence);
    if (!fresh) {
      // The signed 16-bit difference copes with the wrap of the counter: 2 after 65535 gives 3 and
      // is taken, 65535 after 2 gives -3 and is dropped. A repeat gives 0 and is dropped too.
      if (static_cast<int16_t>(m.sequence - last->second) <= 0) {
        ++droppedIncoming_;  // older than one already seen
        return;
      }
      last->second = m.sequence;
    }
  }
  for (StateEntry& entry : m.entries) {
    if (!views_.contains(entry.viewId)) {
      ++droppedIncoming_;
      continue;
    }
    StreamRecord& record = received_[entry.viewId];
    record.values.resize(entry.slotCount);
    size_t next = 0;
    for (uint8_t slot = 0; slot < entry.slotCount; ++slot) {
      // The wire holds only the slots in the mask, packed together. With three slots and mask
      // 0b101, the first value goes to slot 0 and the second to slot 2, while slot 1 keeps what it
      // had. The event then carries the full record.
      if (entry.mask & (1u << slot)) record.values[slot] = std::move(entry.values[next++]);
    }
    push(StateReceived{m.sender, entry.viewId, m.sendTimeMicros, entry.mask, record.values});
  }
}

// Drops all that belongs to one room but leaves state_ and the queued events to the caller.
// Operation numbers go too, so calls in the next room carry full names until its numbers arrive.
void RoomConnection::clearRoom() {
  roomName_.clear();
  maxPlayers_ = 0;
  localActor_ = 0;
  masterActor_ = 0;
  masterSwitch_ = 0;
  players_.clear();
  viewBlocks_.clear();
  nextViewId_ = 0;
  blockRequested_ = false;
  // Scene views were registered by the scene, not by the room, and stay known for the next room.
  std::erase_if(views_, [](const auto& v) { return v.first >= kSceneViewIdEnd; });
  impl_->objects.clear();
  impl_->unreliable.clear();
  impl_->reliable.clear();
  received_.clear();
  sent_.clear();
  lastSequence_.clear();
  operationIds_.clear();
  operationNames_.clear();
}

// --- lobby ---------------------------------------------------------------------------------------

Status RoomConnection::joinLobby() {
  if (!isConnected() || state_ == ConnectionState::Joined || state_ == ConnectionState::Joining ||
      state_ == ConnectionState::Leaving) {
    return Status::failure(std::string("joinLobby: not possible while ") + std::string(stateName()));
  }
  if (auto queued = queue(JoinLobby{}); !queued.ok()) return queued;
  if (state_ == ConnectionState::ConnectedToMaster) state_ = ConnectionState::JoiningLobby;
  return success();
}

namespace {
// JoiningLobby is included, so a game need not wait for the lobby before it asks for a room.
bool canJoin(ConnectionState s) {
  return s == ConnectionState::ConnectedToMaster || s == ConnectionState::JoinedLobby ||
         s == ConnectionState::JoiningLobby;
}
}  // namespace

Status RoomConnection::startJoin(const Message& request, JoinRequest kind) {
  // Indexed by the value of JoinRequest, so a change to the order of that enum has to be made here
  // too.
  static constexpr std::string_view kNames[] = {"joinRandomRoom", "createRoom", "joinRoom",
                                                "joinRandomOrCreateRoom"};
  const std::string what(kNames[static_cast<size_t>(kind)]);
  if (!canJoin(state_)) return Status::failure(what + ": not possible while " + std::string(stateName()));
  // Queued before the state changes: a request that cannot be encoded leaves the client where it
  // was, free to try again.
  if (auto queued = queue(request); !queued.ok()) return Status::failure(what + ": " + queued.error());
  state_ = ConnectionState::Joining;
  joinKind_ = kind;
  joinDeadline_ = localMicros() + int64_t{settings_.joinTimeoutMs} * 1000;
  return success();
}

Status RoomConnection::joinRandomRoom() {
  return startJoin(JoinRandomRoom{}, JoinRequest::Random);
}

Status RoomConnection::joinRandomOrCreateRoom(std::string name, uint8_t maxPlayers) {
  return startJoin(JoinOrCreateRoom{std::move(name), maxPlayers}, JoinRequest::RandomOrCreate);
}

Status RoomConnection::createRoom(std::string name, uint8_t maxPlayers) {
  return startJoin(CreateRoom{std::move(name), maxPlayers}, JoinRequest::Create);
}

Status RoomConnection::joinRoom(std::string name) {
  return startJoin(JoinRoom{std::move(name)}, JoinRequest::ByName);
}

Status RoomConnection::leaveRoom() {
  if (state_ != ConnectionState::Joined) return Status::failure("leaveRoom: not in a room");
  // What was written this tick still goes out before the leave.
  sendPendingStates();
  if (auto queued = queue(LeaveRoom{}); !queued.ok()) return queued;
  // The room's data stays in place until RoomLeft arrives and clearRoom() runs.
  state_ = ConnectionState::Leaving;
  return success();
}

// Can be called at any time. Without a connection the name is only stored, and Hello carries it at
// the next connect.
Status RoomConnection::setPlayerName(std::string name) {
  if (name.size() > kMaxPlayerNameBytes || !isLabelText(name)) {
    return Status::failure("setPlayerName: a name is at most 32 bytes of text without control characters");
  }
  playerName_ = std::move(name);
  for (RoomPlayer& p : players_) {
    if (p.actor == localActor_) p.name = playerName_;
  }
  if (isConnected()) return queue(SetPlayerName{playerName_});
  return success();
}

// The pointer leads into players_, so it holds only until a player enters or leaves or the room is
// cleared.
const RoomPlayer* RoomConnection::player(uint32_t actor) const {
  for (const RoomPlayer& p : players_) {
    if (p.actor == actor) return &p;
  }
  return nullptr;
}

// --- objects, calls, streams ---------------------------------------------------------------------

bool RoomConnection::roomReady(std::string_view what, std::string& problem) const {
  if (inRoom()) return true;
  problem = std::string(what) + ": not in a room (" + std::string(stateName()) + "), so it reaches no peer";
  return false;
}

void RoomConnection::requestViewBlockIfLow() {
  // With no block at all the share of ids left cannot be worked out, so one is asked for directly.
  // blockRequested_ keeps a second request from going out until the first is granted.
  if (blockRequested_ || viewBlocks_.empty()) {
    if (!blockRequested_ && viewBlocks_.empty() && inRoom()) {
      blockRequested_ = queue(ViewBlockRequest{}).ok();
    }
    return;
  }
  size_t left = viewBlocks_.front().second - nextViewId_;
  for (size_t i = 1; i < viewBlocks_.size(); ++i) left += viewBlocks_[i].second - viewBlocks_[i].first;
  const size_t blockSize = viewBlocks_.front().second - viewBlocks_.front().first;
  // With blocks of 100 the request goes out once 24 ids are left, so the answer can arrive before
  // they run out.
  if (left < blockSize / 4) blockRequested_ = queue(ViewBlockRequest{}).ok();
}

// Takes ids from this client's own blocks, so it need not wait for the service. The object is
// recorded here straight away and its ids are returned; no ObjectInstantiated event is pushed for
// it.
Result<std::vector<uint32_t>> RoomConnection::instantiate(const std::string& resourcePath, Vec3 position,
                                                          Quat rotation, size_t viewCount,
                                                          std::vector<WireValue> data) {
  using R = Result<std::vector<uint32_t>>;
  std::string problem;
  if (!roomReady("instantiate", problem)) return R::failure(problem);
  if (viewCount == 0 || viewCount > kMaxViewsPerObject)
    return R::failure("instantiate: 1..16 views an object");
  size_t left = 0;
  if (!viewBlocks_.empty()) {
    left = viewBlocks_.front().second - nextViewId_;
    for (size_t i = 1; i < viewBlocks_.size(); ++i) left += viewBlocks_[i].second - viewBlocks_[i].first;
  }
  if (left < viewCount) {
    requestViewBlockIfLow();
    return R::failure("instantiate: no view ids left; more have been asked for");
  }
  std::vector<uint32_t> ids;
  // One object's ids may span two blocks. A used-up block is removed at once, which keeps
  // nextViewId_ inside the front block, or at 0 when there is none.
  for (size_t i = 0; i < viewCount; ++i) {
    ids.push_back(nextViewId_++);
    if (nextViewId_ == viewBlocks_.front().second) {
      viewBlocks_.erase(viewBlocks_.begin());
      nextViewId_ = viewBlocks_.empty() ? 0 : viewBlocks_.front().first;
    }
  }
  Instantiate m{localActor_, resourcePath, position, rotation, ids, std::move(data)};
  if (auto queued = queue(m); !queued.ok()) return R::failure("instantiate: " + queued.error());
  // Recorded only after the message was queued, so a failed encode leaves no object that the other
  // peers will not hear of.
  for (uint32_t id : ids) views_[id] = ViewEntry{localActor_, ids.front()};
  impl_->objects[ids.front()] = ids;
  requestViewBlockIfLow();
  return ids;
}

Status RoomConnection::destroy(uint32_t viewId) {
  std::string problem;
  if (!roomReady("destroy", problem)) return Status::failure(problem);
  auto object = impl_->objects.find(viewId);
  if (object == impl_->objects.end()) {
    return Status::failure("destroy: view " + std::to_string(viewId) +
                           " is not a networked object's own view");
  }
  if (ownerOf(viewId) != localActor_) {
    return Status::failure("destroy: view " + std::to_string(viewId) + " belongs to actor " +
                           std::to_string(ownerOf(viewId)));
  }
  // The object is removed here without waiting for an answer, and no ObjectDestroyed event is
  // pushed: the caller knows already.
  if (auto queued = queue(Destroy{localActor_, viewId}); !queued.ok()) return queued;
  destroyLocally(viewId);
  return success();
}

Result<std::vector<uint32_t>> RoomConnection::destroyAllMine() {
  using R = Result<std::vector<uint32_t>>;
  std::string problem;
  if (!roomReady("destroyAllMine", problem)) return R::failure(problem);
  std::vector<uint32_t> mine;
  // Collected first, because destroyLocally() erases from the map this loop walks.
  for (const auto& [objectView, ids] : impl_->objects) {
    if (ownerOf(objectView) == localActor_) mine.push_back(objectView);
  }
  // The map has no fixed order; sorting makes the returned list the same for the same objects.
  std::sort(mine.begin(), mine.end());
  if (auto queued = queue(DestroyOwned{}); !queued.ok()) return R::failure(queued.error());
  for (uint32_t view : mine) destroyLocally(view);
  return mine;
}

// Takes any view of an object and removes the whole object. Records still waiting to be sent go as
// well: they would otherwise be queued behind the Destroy, for views that are gone.
void RoomConnection::destroyLocally(uint32_t viewId) {
  auto view = views_.find(viewId);
  if (view == views_.end()) return;
  auto object = impl_->objects.find(view->second.objectView);
  if (object == impl_->objects.end()) {
    views_.erase(view);  // a scene view
    received_.erase(viewId);
    return;
  }
  for (uint32_t id : object->second) {
    views_.erase(id);
    received_.erase(id);
    sent_.erase(id);
    impl_->unreliable.erase(id);
    impl_->reliable.erase(id);
  }
  impl_->objects.erase(object);
}

// Unlike clearRoom() this also forgets scene views, and it keeps the members and the blocks of
// view ids.
void RoomConnection::forgetAllViews() {
  views_.clear();
  impl_->objects.clear();
  impl_->unreliable.clear();
  impl_->reliable.clear();
  received_.clear();
  sent_.clear();
}

Status RoomConnection::registerSceneView(uint32_t viewId) {
  if (viewId == 0 || viewId >= kSceneViewIdEnd) {
    return Status::failure("registerSceneView: scene view ids are 1.." + std::to_string(kSceneViewIdEnd - 1) +
                           ", not " + std::to_string(viewId));
  }
  // Owner 0 stands for the master client of the moment; ownerOf() fills in the actual actor.
  views_[viewId] = ViewEntry{0, viewId};
  return success();
}

// Gives 0 for an unknown view, and for a scene view outside a room, where there is no master.
uint32_t RoomConnection::ownerOf(uint32_t viewId) const {
  auto view = views_.find(viewId);
  if (view == views_.end()) return 0;
  return view->second.owner == 0 ? masterActor_ : view->second.owner;
}

// Checks and queues a remote call; it does not run the handler itself. The outcome tells the
// caller whether to run it on this peer.
Result<CallOutcome> RoomConnection::call(uint32_t viewId, std::string_view operation, CallTarget target,
                                         std::vector<WireValue> args, CallOptions options) {
  using R = Result<CallOutcome>;
  std::string problem;
  if (!roomReady("call " + std::string(operation), problem)) return R::failure(problem);
  if (!views_.contains(viewId)) {
    return R::failure("call " + std::string(operation) + ": view " + std::to_string(viewId) +
                      " is unknown here");
  }
  if (options.buffered && target == CallTarget::MasterClient) {
    return R::failure("call " + std::string(operation) + ": a call to the master client cannot be buffered");
  }
  if (options.compact && !options.buffered) {
    return R::failure("call " + std::string(operation) + ": only buffered calls can be compacted");
  }
  if (options.masterOnly && !isMasterClient()) {
    return R::failure("call " + std::string(operation) + ": master-only, and this peer is not the master");
  }
  if (options.ownerOnly && !isMine(viewId)) {
    return R::failure("call " + std::string(operation) + ": owner-only, and view " + std::to_string(viewId) +
                      " is not this peer's");
  }
  // This peer is the target, so nothing is sent and the caller runs the call here.
  if (target == CallTarget::MasterClient && isMasterClient()) return CallOutcome{true};
  Call m;
  m.sender = localActor_;
  m.viewId = viewId;
  // Uses the short number once the service has announced one for this name, and the full name
  // until then.
  if (auto id = operationIds_.find(std::string(operation)); id != operationIds_.end()) {
    m.operationId = id->second;
  } else {
    m.operationName = std::string(operation);
  }
  m.target = target;
  m.flags = static_cast<uint8_t>(
      (options.buffered ? call_flags::kBuffered : 0) | (options.compact ? call_flags::kCompact : 0) |
      (options.ownerOnly ? call_flags::kOwnerOnly : 0) | (options.masterOnly ? call_flags::kMasterOnly : 0));
  m.masterSwitch = masterSwitch_;
  m.args = std::move(args);
  if (auto queued = queue(m); !queued.ok())
    return R::failure("call " + std::string(operation) + ": " + queued.error());
  // The message serves the other peers; for All the caller is told to run the call here as well.
  return CallOutcome{target == CallTarget::All};
}

// Stores a view's record for the next send; nothing is sent yet. An unreliable record is stored
// whole on each write, while a reliable one is compared with the last one written and kept only if
// something changed.
Status RoomConnection::writeState(uint32_t viewId, std::vector<WireValue> values, StreamMode mode) {
  std::string problem;
  if (!roomReady("writeState", problem)) return Status::failure(problem);
  if (!isMine(viewId)) {
    return Status::failure("writeState: view " + std::to_string(viewId) + " is not this peer's to write");
  }
  if (values.size() > kMaxStateValues) return Status::failure("writeState: at most 32 values a view");
  const auto slotCount = static_cast<uint8_t>(values.size());
  // The full case is separate because shifting a 32-bit value by 32 is undefined. Three slots give
  // 0b111.
  const uint32_t all = slotCount == 32 ? UINT32_MAX : (1u << slotCount) - 1;
  if (mode == StreamMode::Unreliable) {
    impl_->unreliable[viewId] = Impl::PendingRecord{slotCount, all, std::move(values)};
    return success();
  }
  StreamRecord& last = sent_[viewId];
  uint32_t changed = all;
  // A record with another number of values cannot be compared slot by slot, so all its slots count
  // as changed.
  if (last.values.size() == values.size()) {
    changed = 0;
    for (uint8_t slot = 0; slot < slotCount; ++slot) {
      if (!(last.values[slot] == values[slot])) changed |= 1u << slot;
    }
  }
  // Remembers what was written, not what was sent; the changes not yet sent are kept in the
  // pending mask.
  last.values = values;
  if (changed == 0) return success();
  Impl::PendingRecord& pending = impl_->reliable[viewId];
  // Two writes before one send add up: slot 0 changed by the first and slot 2 by the second give
  // 0b101, with the values of the second. A new entry, or one with another slot count, starts from
  // this write's changes alone.
  pending.mask = pending.slotCount == slotCount ? pending.mask | changed : changed;
  pending.slotCount = slotCount;
  pending.values = std::move(values);
  return success();
}

void RoomConnection::sendPendingStates() {
  Impl& t = *impl_;
  if (t.unreliable.empty() && t.reliable.empty()) return;
  // Records written for a room that has since been left are dropped.
  if (!inRoom()) {
    t.unreliable.clear();
    t.reliable.clear();
    return;
  }
  const int64_t sendTime = roomTimeMicros();
  auto emit = [&](std::map<uint32_t, Impl::PendingRecord>& pending, bool reliable) {
    StateBatch batch;
    batch.sender = localActor_;
    batch.sendTimeMicros = sendTime;
    batch.reliable = reliable;
    auto send = [&] {
      if (batch.entries.empty()) return;
      // Each unreliable batch takes its own number, even when one tick needs several, because a
      // receiver drops a batch whose number it has already seen. Reliable batches arrive in order
      // and carry 0.
      batch.sequence = reliable ? 0 : ++streamSequence_;
      (void)queue(batch);
      batch.entries.clear();
    };
    for (auto& [viewId, record] : pending) {
      StateEntry entry{viewId, record.slotCount, record.mask, {}};
      for (uint8_t slot = 0; slot < record.slotCount; ++slot) {
        if (record.mask & (1u << slot)) entry.values.push_back(std::move(record.values[slot]));
      }
      batch.entries.push_back(std::move(entry));
      // A full batch goes out at once and the rest continue in a fresh one with the same send
      // time.
      if (batch.entries.size() == kMaxStateEntries) send();
    }
    send();
    pending.clear();
  };
  emit(t.unreliable, false);
  emit(t.reliable, true);
}

// Zero or less makes each poll() flush.
void RoomConnection::setSendRate(int perSecond) {
  sendRate_ = std::max(0, perSecond);
}

// Zero or less stops stream ticks altogether.
void RoomConnection::setStreamRate(int perSecond) {
  streamRate_ = std::max(0, perSecond);
}

bool RoomConnection::streamTickDue() {
  if (streamRate_ <= 0 || !inRoom()) return false;
  const int64_t interval = 1'000'000 / streamRate_;
  // Ticks fall on the room clock at a phase of the room's own, so every peer of a room writes in the
  // same instant (the server relays their records together and each peer gets them in one datagram)
  // while different rooms spread over the interval instead of all sending at once.
  const int64_t now = clock_.synchronised() ? roomTimeMicros() : localMicros();
  // At 20 a second the interval is 50,000. With a phase of 12,000 and a time of 1,020,000 this is
  // tick 20, and tick 21 begins at 1,062,000.
  const int64_t tick = (now - static_cast<int64_t>(roomPhase_ % static_cast<uint64_t>(interval))) / interval;
  // Answers true once a tick. Ticks that passed between two calls are not made up for.
  if (tick == lastStreamTick_) return false;
  lastStreamTick_ = tick;
  return true;
}

// The local time at which streamTickDue() will next have a tick to give, for a loop that sleeps in
// between; INT64_MAX when no tick is coming. It does not take the tick itself.
int64_t RoomConnection::nextStreamTickMicros() {
  if (streamRate_ <= 0 || !inRoom()) return INT64_MAX;
  const int64_t interval = 1'000'000 / streamRate_;
  const int64_t phase = static_cast<int64_t>(roomPhase_ % static_cast<uint64_t>(interval));
  const int64_t local = localMicros();
  const int64_t now = clock_.synchronised() ? clock_.roomTime(local) : local;
  const int64_t tick = (now - phase) / interval;
  if (tick != lastStreamTick_) return local;
  // Room time is used only for the length of the wait, which is then added to local time. In the
  // example of streamTickDue(), 1,062,000 - 1,020,000 leaves 42,000 microseconds.
  return local + (tick + 1) * interval + phase - now;
}

// -1 without a transport. A new connect or a redirect opens another socket, so the handle must not
// be kept across them.
int RoomConnection::socketHandle() const {
  return impl_->host != nullptr ? static_cast<int>(impl_->host->socket) : -1;
}

int64_t RoomConnection::roomTimeMicros() {
  // Zero until the first sample, so the clock only ever moves forward from where it starts.
  return clock_.synchronised() ? clock_.roomTime(localMicros()) : 0;
}

// Counts entries, not bytes: packets in the outbox, commands ENet has yet to send and reliable
// ones not yet acknowledged. ENet splits a large packet into several commands, so one message can
// count more than once.
size_t RoomConnection::sendBacklog() const {
  size_t backlog = impl_->outbox.size();
  if (ENetPeer* p = impl_->peer) {
    backlog += enet_list_size(&p->outgoingCommands) + enet_list_size(&p->sentReliableCommands);
  }
  return backlog;
}

}  // namespace quelmo::net
