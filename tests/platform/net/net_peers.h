#pragma once

// Several game engines (peers) and a real room service on loopback in one test, all driven from the
// test's thread: each round polls the server once and steps every engine once. The content is a small
// set of scenes and networked templates written for these tests; the behaviours in it write what they
// see into their engine's journal.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/logger.h>

#include "platform/core/engine.h"
#include "platform/net/net_system.h"
#include "server/server.h"
#include "tests/platform/net/engine_peers.h"

namespace quelmo::testing {

// What the test behaviours of one engine saw, in order.
struct Journal {
  std::vector<std::string> lines;
};
std::vector<std::string>& journal(Engine& engine);
// The lines of `engine`'s journal that start with `prefix`.
std::vector<std::string> linesStartingWith(Engine& engine, const std::string& prefix);

// On the networked templates: notes its creation with the view's id and owner, and the remote calls it
// receives with their sender. With `announce`, the owner sends the buffered "Sendname" from onCreate.
class Probe : public net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "Probe";
  static void reflect(TypeBuilder<Probe>& t);
  std::string label;
  bool announce = false;

  void onCreate() override;
  void onDestroy() override;
  void Sendname(std::string name);
  void Shout(int32_t n);
  void Place(Vec3 where, Quat how, Ref<SceneObject> other);
};

// Counts its records: the owner writes 1, 2, 3, ...; a copy notes each one it reads with its send time.
class Counter : public Behaviour, public net::StreamObserver {
 public:
  static constexpr const char* kTypeName = "Counter";
  static void reflect(TypeBuilder<Counter>&) {}
  struct Read {
    int32_t value;
    double sendTime;
    double readAt;  // the reader's room clock
  };
  void onSerializeState(net::StateStream& stream) override;
  int32_t written = 0;
  std::vector<double> writtenAt;  // the writer's room clock, per value
  std::vector<Read> reads;
};

// Notes every room callback (after its `label`, when set); with `autoJoin` it goes the way of the lobby
// manager: random room, else create `room` for 8.
class Watcher : public Behaviour, public net::RoomCallbacks {
 public:
  static constexpr const char* kTypeName = "Watcher";
  static void reflect(TypeBuilder<Watcher>& t);
  std::string label;
  bool autoJoin = false;
  std::string room = "room";

  void onConnectedToMaster() override;
  void onJoinedLobby() override;
  void onRandomJoinFailed(net::RefusalCode code, const std::string& message) override;
  void onJoinRoomFailed(net::JoinRequest request, net::RefusalCode code, const std::string& message) override;
  void onJoinedRoom() override;
  void onLeftRoom() override;
  void onDisconnected(net::DisconnectReason reason) override;
  void onMasterClientSwitched(const net::RoomPlayer& master) override;
  void onPlayerEntered(const net::RoomPlayer& player) override;
  void onPlayerLeft(const net::RoomPlayer& player) override;

 private:
  void note(const std::string& line);
};

class NetPeers {
 public:
  static constexpr const char* kAppId = EnginePeers::kAppId;
  static constexpr const char* kGameVersion = EnginePeers::kGameVersion;

  NetPeers();

  server::Server& server() { return peers_.server(); }
  const std::filesystem::path& content() const { return content_; }

  // A new engine with the test content, in `scene`, its room-service binding installed with `settings`.
  Engine& addEngine(const std::string& name, const std::string& scene = "Arena",
                    net::NetSettings settings = {});
  // Connects an engine to the test server as player `name`.
  void connect(Engine& engine, const std::string& name);
  // A peer connected, in the lobby, then in the room "room" (made by the first), seen by all the others.
  Engine& joinRoom(const std::string& name, const std::string& scene = "Arena");

  bool runUntil(const std::function<bool()>& done) { return peers_.runUntil(done); }
  void settle(int rounds = 40) { peers_.settle(rounds); }
  // Removes an engine (its connection closes at once, like a process that ends).
  void removeEngine(Engine& engine) { peers_.removeEngine(engine); }

  std::string serverLog() const { return log_.str(); }

 private:
  std::ostringstream log_;  // before peers_: the server writes to it until peers_ is gone
  std::shared_ptr<TypeRegistry> registry_;
  EnginePeers peers_;
  std::filesystem::path content_;
};

// The live object with this name (active or not) in the engine's scene, or null.
SceneObject* findAny(Engine& engine, const std::string& name);

}  // namespace quelmo::testing
