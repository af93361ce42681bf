/*
 * Writes a folder of JSON scenes and templates, then starts engines on it that share one type
 * registry and talk to one room service. Probe and Watcher append a line to their own engine's
 * journal for what they see, and tests compare those lines; Counter keeps what it wrote and read
 * in its own fields. The registry and the content have to be complete before the first engine is
 * added, since it is given both. An engine then gets its content, its net binding and last its
 * scene. Connecting alone runs no rounds, so a test must run some before callbacks can show up.
 */
#include "tests/platform/net/net_peers.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <chrono>
#include <fstream>

#include "platform/net/transform_view.h"
#include "platform/scene/content_scenes.h"
#include "tests/platform/net/room_harness.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

namespace {

// Makes the parent folders first, because an ofstream does not create them. The stream is a
// temporary, so the file is flushed and closed when the statement ends and can be read right after
// the call.
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A view with id 7 owned by actor 1 reads "view=7 owner=1 mine=1" on that actor's engine and
// "mine=0" on the others; tests match this text, so its form must stay.
std::string describeOwner(net::NetworkView* v) {
  if (v == nullptr) return "no view";
  return "view=" + std::to_string(v->id()) + " owner=" + std::to_string(v->ownerActor()) +
         " mine=" + std::to_string(v->isMine() ? 1 : 0);
}

// Gives "?" when no remote call is being handled, so a handler invoked directly still writes a
// line.
std::string sender(Engine& e) {
  const net::CallInfo* call = net::netOf(e).currentCall();
  return call ? std::to_string(call->sender) : "?";
}

// Scenes: "Arena" holds a scene view (id 7) with a probe and a counter, and a watcher; "Lobby" a watcher
// that joins by itself; "Bad" scene views with ids the service cannot take.
void writeContent(const std::filesystem::path& dir) {
  write(dir / "build.json", R"({"scenes": ["Arena", "Lobby", "Bad"]})");
  write(dir / "scenes/Arena.json", R"({"objects": [
    {"name": "Watch", "components": [{"type": "Watcher"}]},
    {"name": "Clock", "components": [
      {"type": "NetworkView", "fields": {"viewID": 7}},
      {"type": "Probe", "fields": {"label": "clock"}},
      {"type": "Counter"}]}
  ]})");
  // The labels tell the watchers apart in the journal: one is disabled, one sits on a child and
  // one on an inactive object. Manager has no label, so its lines carry no prefix.
  write(dir / "scenes/Lobby.json", R"({"objects": [
    {"name": "Quiet", "components": [{"type": "Watcher", "enabled": false, "fields": {"label": "quiet"}}]},
    {"name": "Manager", "components": [{"type": "Watcher", "fields": {"autoJoin": true}}],
     "children": [{"name": "Echo", "components": [{"type": "Watcher", "fields": {"label": "echo"}}]}]},
    {"name": "Asleep", "active": false, "components": [{"type": "Watcher", "fields": {"label": "asleep"}}]}
  ]})");
  // 1500 lies above the highest scene view id, 999, and two objects ask for 9, the second of them
  // inactive.
  write(dir / "scenes/Bad.json", R"({"objects": [
    {"name": "High", "components": [{"type": "NetworkView", "fields": {"viewID": 1500}}]},
    {"name": "First", "components": [{"type": "NetworkView", "fields": {"viewID": 9}}]},
    {"name": "Second", "active": false, "components": [{"type": "NetworkView", "fields": {"viewID": 9}}]}
  ]})");
  write(dir / "resources/Net/Avatar.json", R"({"object": {"name": "Avatar", "components": [
    {"type": "NetworkView", "fields": {"sync": "off"}},
    {"type": "Probe", "fields": {"label": "avatar", "announce": true}}]}})");
  // Two views in one template, on the root and on a child, so a single instantiate has to give out
  // two ids.
  write(dir / "resources/Net/Pair.json", R"({"object": {"name": "Pair", "components": [
      {"type": "NetworkView"}, {"type": "Probe", "fields": {"label": "pair"}}],
    "children": [{"name": "Inner", "components": [
      {"type": "NetworkView"}, {"type": "Probe", "fields": {"label": "inner"}}]}]}})");
  // The large teleport distance keeps a copy gliding after its owner instead of jumping, as the
  // walker moves only one unit per record.
  write(dir / "resources/Net/Walker.json", R"({"object": {"name": "Walker", "components": [
    {"type": "NetworkView", "fields": {"observed": ["TransformView", "Counter"]}},
    {"type": "TransformView", "fields": {"teleportDistance": 100}},
    {"type": "Counter"},
    {"type": "Probe", "fields": {"label": "walker"}}]}})");
  write(dir / "resources/Net/Plain.json", R"({"object": {"name": "Plain", "components": [
    {"type": "Probe", "fields": {"label": "plain"}}]}})");
}

}  // namespace

std::vector<std::string>& journal(Engine& engine) {
  return engine.statics<Journal>().lines;
}

// rfind with start 0 can match only at the beginning of a line, so a prefix found further in does
// not count. The result is a copy and stays valid after the journal is cleared.
std::vector<std::string> linesStartingWith(Engine& engine, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : journal(engine)) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

// The strings are the names that rpc() callers pass, so renaming one here means changing those
// calls too.
void Probe::reflect(TypeBuilder<Probe>& t) {
  t.field("label", &Probe::label);
  t.field("announce", &Probe::announce);
  t.remoteCall("Sendname", &Probe::Sendname);
  t.remoteCall("Shout", &Probe::Shout);
  t.remoteCall("Place", &Probe::Place);
}

// The create line is written before the call goes out, so it precedes any Sendname line of the
// same object. Only the owner announces; otherwise each copy would send the name again.
void Probe::onCreate() {
  journal(engine()).push_back("create " + label + " " + describeOwner(networkView()));
  if (announce && networkView() && networkView()->isMine()) {
    networkView()->rpc("Sendname", net::CallTarget::All, true, net::netOf(engine()).playerName());
  }
}

void Probe::onDestroy() {
  journal(engine()).push_back("destroy " + label);
}

void Probe::Sendname(std::string name) {
  journal(engine()).push_back("Sendname " + label + " " + name + " from " + sender(engine()));
}

void Probe::Shout(int32_t n) {
  journal(engine()).push_back("Shout " + label + " " + std::to_string(n) + " from " + sender(engine()));
}

// The rotation is printed with w first, so the identity reads (1,0,0,0); a null reference prints
// as "none".
void Probe::Place(Vec3 where, Quat how, Ref<SceneObject> other) {
  std::ostringstream s;
  s << "Place " << label << " (" << where.x << "," << where.y << "," << where.z << ") (" << how.w << ","
    << how.x << "," << how.y << "," << how.z << ") " << (other ? other->name() : std::string("none"));
  journal(engine()).push_back(s.str());
}

void Counter::onSerializeState(net::StateStream& stream) {
  if (stream.isWriting()) {
    // Values start at 1 and one time is stored per value, so the time of value n is writtenAt[n -
    // 1].
    stream.write(++written);
    writtenAt.push_back(stream.sendTime());
    return;
  }
  // Braces evaluate their items from left to right, so the value is taken off the stream before
  // the clocks are read.
  reads.push_back({stream.read<int32_t>(), stream.sendTime(), net::netOf(engine()).time()});
}

void Watcher::reflect(TypeBuilder<Watcher>& t) {
  t.field("label", &Watcher::label);
  t.field("autoJoin", &Watcher::autoJoin);
  t.field("room", &Watcher::room);
}

// With label "echo" the line becomes "echo:cb left"; without a label it is just "cb left".
void Watcher::note(const std::string& line) {
  journal(engine()).push_back(label.empty() ? line : label + ":" + line);
}

void Watcher::onConnectedToMaster() {
  note("cb connected");
}

void Watcher::onJoinedLobby() {
  note("cb lobby");
  if (autoJoin) net::netOf(engine()).joinRandomRoom();
}

// Second half of the autoJoin path: the lobby callback asks for a random room, and the refusal
// leads here to make one.
void Watcher::onRandomJoinFailed(net::RefusalCode, const std::string&) {
  note("cb random-failed");
  if (autoJoin) net::netOf(engine()).createRoom(room, 8);
}

void Watcher::onJoinRoomFailed(net::JoinRequest, net::RefusalCode code, const std::string&) {
  note("cb join-failed " + std::string(protocol::refusalCodeName(code)));
}

void Watcher::onJoinedRoom() {
  note("cb joined " + net::netOf(engine()).roomName());
}

void Watcher::onLeftRoom() {
  note("cb left");
}

void Watcher::onDisconnected(net::DisconnectReason reason) {
  note("cb disconnected " + std::string(protocol::disconnectReasonName(reason)));
}

void Watcher::onMasterClientSwitched(const net::RoomPlayer& master) {
  note("cb master " + std::to_string(master.actor) + " " + master.name);
}

void Watcher::onPlayerEntered(const net::RoomPlayer& p) {
  note("cb entered " + std::to_string(p.actor) + " " + p.name);
}

void Watcher::onPlayerLeft(const net::RoomPlayer& p) {
  note("cb player-left " + std::to_string(p.actor) + " " + p.name);
}

// ---------------------------------------------------------------- peers

namespace {
// The sink keeps a reference to the stream, so `out` must outlive the logger.
std::shared_ptr<spdlog::logger> serverLogger(std::ostringstream& out) {
  return std::make_shared<spdlog::logger>("room-service",
                                          std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
}
}  // namespace

NetPeers::NetPeers() : peers_(RoomHarness::testSettings(), serverLogger(log_)) {
  registry_ = std::make_shared<TypeRegistry>();
  net::registerTypes(*registry_);
  registry_->add<Probe>();
  registry_->add<Counter>();
  registry_->add<Watcher>();
  content_ = freshTestFolder();
  writeContent(content_);
}

// The binding is installed before the scene loads, so that the scene's views and watchers find it.
// A failed load is an EXPECT, since ASSERT cannot be used in a function that returns a value.
Engine& NetPeers::addEngine(const std::string& name, const std::string& scene, net::NetSettings settings) {
  Engine& engine = peers_.addEngine(name, registry_, content_);
  installContent(engine);
  net::installNet(engine, std::move(settings));
  EXPECT_TRUE(engine.loadSceneNow(scene)) << scene;
  return engine;
}

// A failed ASSERT leaves only this helper; the calling test carries on.
void NetPeers::connect(Engine& engine, const std::string& name) {
  auto& net = net::netOf(engine);
  ASSERT_TRUE(net.setPlayerName(name));
  ASSERT_TRUE(net.connectToMaster("127.0.0.1", peers_.port(), kAppId, kGameVersion));
}

Engine& NetPeers::joinRoom(const std::string& name, const std::string& scene) {
  Engine& e = addEngine(name, scene);
  peers_.joinRoom(e, name, "room");
  return e;
}

// Takes the first match in visiting order. Objects waiting to be destroyed are skipped, so a
// replacement with the same name can be found.
SceneObject* findAny(Engine& engine, const std::string& name) {
  SceneObject* found = nullptr;
  engine.scene().visitAll([&](SceneObject& o) {
    if (!found && o.name() == name && !o.destroyPending()) found = &o;
  });
  return found;
}

}  // namespace quelmo::testing
