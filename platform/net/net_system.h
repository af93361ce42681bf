#pragma once

// The engine's binding to the room service: one NetSystem per engine owns its RoomConnection and turns
// what arrives into networked objects, remote calls, state stream reads and RoomCallbacks, in the
// room-service dispatch phase of the frame. Game code reaches it with netOf(engine).
//
//   net::installNet(engine, settings);            // the game does this once; netOf installs defaults
//   auto& net = net::netOf(engine);
//   net.connectUsingSettings("Quelmo_2_UPD");
//   SceneObject* heli = net.instantiate("VantroVehicles/KXHelicopterReal", pos, rot);
//
// Frame phases: networkDispatch polls and dispatches (unless paused); streamWrites writes the owned
// views' states when the stream tick is due; networkFlush sends what the send rate lets out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"
#include "platform/net/network_view.h"
#include "platform/net/room_callbacks.h"
#include "platform/net/room_connection.h"
#include "platform/net/state_stream.h"

namespace quelmo::net {

// The room service run inside the game's own process, on a loopback port. The application makes it
// (this library does not know the server); it runs until destroyed.
class EmbeddedService {
 public:
  virtual ~EmbeddedService() = default;
  virtual uint16_t port() const = 0;  // on 127.0.0.1
};
using EmbeddedServiceFactory = std::function<protocol::Result<std::unique_ptr<EmbeddedService>>()>;

struct NetSettings {
  // The stored settings; empty: room-service.json in the engine's config folder
  // ($XDG_CONFIG_HOME/quelmo in the game).
  std::filesystem::path settingsFile;
  // "HOST:PORT" over the stored address for this run (`quelmo --server`); empty: as stored.
  std::string serverOverride;
  // Starts the embedded service when the settings say "embedded" (or say nothing). Without one such a
  // connection fails with a clear error.
  EmbeddedServiceFactory embeddedService;
  uint32_t timeoutMs = 5000;
};

// The remote call being run at the moment (NetSystem::currentCall).
struct CallInfo {
  uint32_t sender = 0;  // the actor that sent it; this peer's own for a call it runs itself
  double time = 0;      // room clock seconds when it ran here (calls carry no send stamp)
  NetworkView* view = nullptr;
  std::string_view operation;
};

class NetSystem : public EngineSystem {
 public:
  NetSystem(Engine& engine, NetSettings settings);
  ~NetSystem() override;

  // --- rates (per second) ---
  // How often queued messages go out (0: every frame).
  void setSendRate(int perSecond) { connection_.setSendRate(perSecond); }
  // How often owned views write their state streams.
  void setSendRateOnSerialize(int perSecond) { connection_.setStreamRate(perSecond); }
  int sendRate() const { return connection_.sendRate(); }
  int sendRateOnSerialize() const { return connection_.streamRate(); }

  // --- connection ---
  // Connects as the stored settings say (see NetSettings), with the application id stored there:
  // an address, or "embedded"/none, which starts the embedded service once and connects to it.
  // False, with the reason logged, when the connection cannot even start.
  bool connectUsingSettings(const std::string& gameVersion);
  bool connectToMaster(const std::string& address, uint16_t port, const std::string& appId,
                       const std::string& gameVersion);
  void disconnect() { connection_.disconnect(); }
  ConnectionState connectionState() const { return connection_.state(); }
  // Our own names of the states ("Disconnected", "Connecting", "ConnectedToMaster", "JoinedLobby",
  // "Joined", ...), for the status line.
  std::string_view connectionStateName() const { return connection_.stateName(); }
  // Accepted by the service, whatever the lobby or room.
  bool connected() const { return connection_.isConnected(); }
  // Why the last connection failed or ended unasked (the address tried and the reason), or empty.
  const ConnectionProblem& connectionProblem() const { return connection_.lastProblem(); }
  // The port of the embedded service once started; 0 before.
  uint16_t embeddedPort() const { return embedded_ ? embedded_->port() : 0; }

  // --- lobby and rooms (each logs and returns false when not possible now) ---
  bool joinRandomRoom();
  // Joins an open room or creates `name` as one step on the service (see RoomConnection); a created
  // room is reported as a failed random join followed by the room joined.
  bool joinRandomOrCreateRoom(const std::string& name, int maxPlayers);
  bool createRoom(const std::string& name, int maxPlayers);
  bool joinRoom(const std::string& name);
  bool leaveRoom();
  bool inRoom() const { return connection_.inRoom(); }
  const std::string& roomName() const { return connection_.roomName(); }

  // --- players ---
  const std::string& playerName() const { return connection_.playerName(); }
  // Kept across connections; sent to the service at once when connected.
  bool setPlayerName(const std::string& name);
  // The room's players by actor number, this peer's included; empty outside a room.
  const std::vector<RoomPlayer>& playersInRoom() const { return connection_.players(); }
  int playerCountInRoom() const { return static_cast<int>(connection_.players().size()); }
  // Players connected to the whole service, as last counted by it.
  int playersOnService() const { return connection_.playersOnService(); }
  bool isMasterClient() const { return connection_.isMasterClient(); }
  uint32_t masterActor() const { return connection_.masterActor(); }
  // This peer's actor (0 outside a room) and player name.
  RoomPlayer localPlayer() const { return {connection_.localActor(), connection_.playerName()}; }
  // The name of a room member, also of one that left this frame; empty when unknown.
  std::string playerNameOf(uint32_t actor) const;

  // --- networked objects ---
  // Instantiates the template at `resourcePath` on this peer at once and on every other peer of the
  // room. Its views get their ids and this peer as owner before any hook of the object runs. Null,
  // with the reason logged, outside a room or when the template cannot be used.
  SceneObject* instantiate(const std::string& resourcePath, quelmo::Vec3 position, quelmo::Quat rotation);
  // Destroys one of this peer's networked objects: here at the end of the frame, then on every peer.
  bool destroy(SceneObject& object);
  // Destroys every networked object this peer owns, like destroy(); returns how many.
  int destroyPlayerObjects();
  // Destroys an object on this peer only (at the end of the frame); later traffic for its views is
  // ignored here.
  void destroyLocally(SceneObject& object);
  // The live view with this id, or null.
  NetworkView* view(uint32_t viewId) const;

  // --- remote calls ---
  // Sends `operation` through `view` (see NetworkView::rpc). Logs and returns false when the name is not
  // a remote call of the view's object, the arguments do not fit it, or no room carries it.
  bool call(NetworkView& view, std::string_view operation, CallTarget target, std::vector<Value> args,
            CallOptions options = {});
  // While a remote call runs (received or run here), who sent it and when; null otherwise.
  const CallInfo* currentCall() const { return current_; }

  // --- dispatch and clock ---
  // While paused, incoming traffic waits, in order; a new connection resumes.
  void setDispatchPaused(bool paused) { connection_.setDispatchPaused(paused); }
  bool dispatchPaused() const { return connection_.dispatchPaused(); }
  // The room clock in seconds (the service's time; 0 until the first clock sample).
  double time() { return connection_.roomTime(); }

  RoomConnection& connection() { return connection_; }

  // --- frame phases ---
  void networkDispatch() override;
  void streamWrites() override;
  void networkFlush() override;
  void sceneUnloading(Scene& scene) override;
  void sceneLoaded(Scene& scene) override;
  void objectDestroying(SceneObject& object) override;

  // A view placed in the scene with a fixed id (NetworkView::onCreate and scene loads call it).
  void registerSceneView(NetworkView& view);

 private:
  struct Receiver {
    Ref<Component> component;
    const RemoteCallInfo* info;
  };

  void handle(RoomEvent&& event);
  void onInstantiated(ObjectInstantiated&& e);
  void onCall(CallReceived&& e);
  void onState(StateReceived&& e);
  bool assignViews(SceneObject& root, const std::vector<uint32_t>& ids, uint32_t owner,
                   const std::string& what);
  void destroyRoomObjects();
  void registerSceneViews(Scene& scene);
  std::vector<Receiver> receiversOf(NetworkView& view, std::string_view operation) const;
  void run(NetworkView& view, std::string_view operation, const std::vector<Value>& args, uint32_t sender);
  template <class F>
  void notify(const char* name, F&& f);
  void rememberNames();

  // Value <-> wire value; an object travels as the id of its (first) view.
  bool toWire(const Value& v, protocol::WireValue& out, std::string& error) const;
  Value fromWire(const protocol::WireValue& v) const;

  Engine& engine_;
  NetSettings settings_;
  std::unique_ptr<EmbeddedService> embedded_;  // outlives the connection to it
  RoomConnection connection_;
  std::map<uint32_t, Ref<NetworkView>> views_;       // every view by id, in id order
  std::map<uint32_t, Ref<SceneObject>> objects_;     // instantiated objects by their own view
  std::unordered_map<uint32_t, std::string> names_;  // members seen in this room, leavers too
  const CallInfo* current_ = nullptr;
  bool streamedThisFrame_ = false;
};

// Gives the engine its room-service binding (once; later calls return the first).
NetSystem& installNet(Engine& engine, NetSettings settings = {});
// The engine's binding; installs it with default settings on first use.
NetSystem& netOf(Engine& engine);

// Registers NetworkView and TransformView.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::net
