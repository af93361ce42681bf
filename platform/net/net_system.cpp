/*
 * Binds scene objects to one room connection: requests go straight to the connection and log their
 * failures, while results come back as events that networkDispatch polls for and hands on one by
 * one. Two maps carry the shared state, views_ by view id and objects_ by an object's first view
 * id, and their references can turn null. Entries come in through assignViews and
 * registerSceneView and go out when an object dies, the room ends or the scene unloads.
 * streamWrites has to run before networkFlush in a frame, because the flag it leaves decides how
 * the flush sends.
 */
#include "platform/net/net_system.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/engine_log.h"
#include "platform/net/room_service_settings.h"
#include "platform/net/transform_view.h"
#include "protocol/limits.h"

namespace quelmo::net {

namespace {

protocol::Vec3 wireVec(quelmo::Vec3 v) {
  return {v.x, v.y, v.z};
}
// The wire order is x, y, z, w; the engine's constructor takes w first, as onInstantiated shows on
// the way back.
protocol::Quat wireQuat(quelmo::Quat q) {
  return {q.x, q.y, q.z, q.w};
}

// Hands the status back unchanged, so a caller can log and test a request in one expression;
// success logs nothing.
Status logged(Engine& engine, Status status) {
  if (!status.ok()) engine.log().error("Room service: " + status.error());
  return status;
}

}  // namespace

// The body runs after all members are built, which registerSceneViews needs since it uses both
// connection_ and views_.
NetSystem::NetSystem(Engine& engine, NetSettings settings) : engine_(engine), settings_(std::move(settings)) {
  // Installed after a scene was loaded: that scene's views join now.
  registerSceneViews(engine_.scene());
}

// Members go in reverse order of declaration, so connection_ is gone before the embedded service
// it may be talking to.
NetSystem::~NetSystem() = default;

// ---------------------------------------------------------------- connection

bool NetSystem::connectUsingSettings(const std::string& gameVersion) {
  const auto file =
      settings_.settingsFile.empty() ? engine_.configDir() / "room-service.json" : settings_.settingsFile;
  auto stored = readRoomServiceSettings(file);
  if (!stored.ok()) {
    engine_.log().error("Room service settings: " + stored.error());
    return false;
  }
  RoomServiceSettings service = std::move(stored).value();
  // The override changes only the settings held in memory for this call, before the choice between
  // a remote and the embedded service is made.
  if (!settings_.serverOverride.empty()) {
    auto overridden = overrideServerAddress(service, settings_.serverOverride);
    if (!overridden.ok()) {
      engine_.log().error("Room service settings: " + overridden.error());
      return false;
    }
    service = std::move(overridden).value();
  }
  if (!service.embedded) return connectToMaster(service.address, service.port, service.appId, gameVersion);
  // Started at most once: a later connect finds embedded_ set and reuses the running service and
  // its port.
  if (!embedded_) {
    if (!settings_.embeddedService) {
      engine_.log().error("Room service: the settings ask for the embedded service (" + file.string() +
                          " names no address), and this engine has none to start");
      return false;
    }
    auto started = settings_.embeddedService();
    if (!started.ok()) {
      engine_.log().error("Room service: the embedded service did not start: " + started.error());
      return false;
    }
    // Set only after a successful start, so a failed one leaves embedded_ empty and the next
    // connect tries again.
    embedded_ = std::move(started).value();
    diagnostics("net").info("{}: room service running in this process on 127.0.0.1:{}", engine_.config().name,
                            embedded_->port());
  }
  return connectToMaster("127.0.0.1", embedded_->port(), service.appId, gameVersion);
}

bool NetSystem::connectToMaster(const std::string& address, uint16_t port, const std::string& appId,
                                const std::string& gameVersion) {
  ConnectSettings c;
  c.host = address;
  c.port = port;
  c.appId = appId;
  c.gameVersion = gameVersion;
  c.timeoutMs = settings_.timeoutMs;
  // True means only that the attempt was taken up; how it ends is learned from the connection
  // later.
  return logged(engine_, connection_.connect(c)).ok();
}

// ---------------------------------------------------------------- lobby, rooms, players

bool NetSystem::joinRandomRoom() {
  return logged(engine_, connection_.joinRandomRoom()).ok();
}

bool NetSystem::createRoom(const std::string& name, int maxPlayers) {
  // Checked before the cast to uint8_t, which would wrap silently: 256 would become 0 and 300
  // would become 44.
  if (maxPlayers < 1 || maxPlayers > 255) {
    engine_.log().error("Room service: createRoom \"" + name +
                        "\": the maximum of players must be 1..255, not " + std::to_string(maxPlayers));
    return false;
  }
  return logged(engine_, connection_.createRoom(name, static_cast<uint8_t>(maxPlayers))).ok();
}

bool NetSystem::joinRandomOrCreateRoom(const std::string& name, int maxPlayers) {
  if (maxPlayers < 1 || maxPlayers > 255) {
    engine_.log().error("Room service: joinRandomOrCreateRoom \"" + name +
                        "\": the maximum of players must be 1..255, not " + std::to_string(maxPlayers));
    return false;
  }
  return logged(engine_, connection_.joinRandomOrCreateRoom(name, static_cast<uint8_t>(maxPlayers))).ok();
}

bool NetSystem::joinRoom(const std::string& name) {
  return logged(engine_, connection_.joinRoom(name)).ok();
}

bool NetSystem::leaveRoom() {
  return logged(engine_, connection_.leaveRoom()).ok();
}

bool NetSystem::setPlayerName(const std::string& name) {
  return logged(engine_, connection_.setPlayerName(name)).ok();
}

std::string NetSystem::playerNameOf(uint32_t actor) const {
  // The live player list wins over names_, so the remembered name serves only for an actor no
  // longer listed.
  if (const RoomPlayer* p = connection_.player(actor)) return p->name;
  auto known = names_.find(actor);
  return known == names_.end() ? std::string() : known->second;
}

void NetSystem::rememberNames() {
  // Overwrites the name of a known actor and removes nothing, which is how the names of leavers
  // stay available.
  for (const RoomPlayer& p : connection_.players()) names_[p.actor] = p.name;
}

// ---------------------------------------------------------------- networked objects

bool NetSystem::assignViews(SceneObject& root, const std::vector<uint32_t>& ids, uint32_t owner,
                            const std::string& what) {
  // Views and ids are paired by position, so every peer must walk the template's views in the same
  // order for an id to mean the same view everywhere.
  auto views = root.getComponentsInChildren<NetworkView>(true);
  if (views.size() != ids.size()) {
    engine_.log().error(what + ": the template has " + std::to_string(views.size()) +
                        " networked views, the room " + std::to_string(ids.size()));
  }
  // On a mismatch the common part is still wired: with 3 views and 2 ids, the first two views get
  // ids, the third stays as it was, and the result is false.
  for (size_t i = 0; i < std::min(views.size(), ids.size()); ++i) {
    NetworkView& v = *views[i];
    v.viewID = static_cast<int32_t>(ids[i]);
    v.owner_ = owner;
    // This flag keeps registerSceneViews from treating the view as a scene view, and lets
    // destroyRoomObjects tell it from one.
    v.networked_ = true;
    v.sceneView_ = false;
    views_[ids[i]] = &v;
  }
  // The first id stands for the whole object, so ids must not be empty. destroy() later sends this
  // key.
  objects_[ids.front()] = &root;
  return views.size() == ids.size();
}

SceneObject* NetSystem::instantiate(const std::string& resourcePath, quelmo::Vec3 position,
                                    quelmo::Quat rotation) {
  const std::string what = "Networked instantiate of \"" + resourcePath + "\"";
  if (!connection_.inRoom()) {
    engine_.log().error(what + ": not in a room (" + std::string(connection_.stateName()) + ")");
    return nullptr;
  }
  std::string error;
  auto found = engine_.resources().load<Template>(resourcePath, error);
  if (!found) {
    engine_.log().error(what + ": " + error);
    return nullptr;
  }
  // The callback has no result of its own, so it reports failure through this captured flag.
  bool failed = false;
  SceneObject* made = nullptr;
  try {
    made = &engine_.instantiate(*found, position, rotation, nullptr, [&](SceneObject& root) {
      // Ids first, then the instantiate is queued, then the hooks run: so onCreate knows the owner, and
      // calls made there never overtake the instantiate.
      const auto views = root.getComponentsInChildren<NetworkView>(true);
      // Tested before the connection is asked for ids, so an unusable template is never announced
      // to the room.
      if (views.empty() || views.size() > protocol::kMaxViewsPerObject) {
        engine_.log().error(what + ": a networked template has 1.." +
                            std::to_string(protocol::kMaxViewsPerObject) +
                            " NetworkView components, this one " + std::to_string(views.size()));
        failed = true;
      } else {
        auto ids = connection_.instantiate(resourcePath, wireVec(position), wireQuat(rotation), views.size());
        if (!ids.ok()) {
          engine_.log().error(what + ": " + ids.error());
          failed = true;
        } else {
          assignViews(root, ids.value(), connection_.localActor(), what);
        }
      }
      if (failed) {
        root.setActive(false);
        engine_.destroy(root);  // before its hooks: it never runs
      }
    });
  } catch (const ContentError& e) {
    engine_.log().error(what + ": " + e.what());
    return nullptr;
  }
  // On failure made still points to the object queued for destruction, so the caller gets null
  // instead.
  return failed ? nullptr : made;
}

void NetSystem::onInstantiated(ObjectInstantiated&& e) {
  const std::string what = "Networked object " + std::to_string(e.viewIds.front()) + " (\"" + e.resourcePath +
                           "\") of actor " + std::to_string(e.owner);
  std::string error;
  auto found = engine_.resources().load<Template>(e.resourcePath, error);
  if (!found) {
    engine_.log().error(what + ": " + error);
    connection_.destroyLocally(e.viewIds.front());  // its traffic is ignored from now on
    return;
  }
  try {
    // Both conversions are spelled out because the engine's quaternion takes w first while the
    // wire's starts with x.
    engine_.instantiate(*found, quelmo::Vec3(e.position.x, e.position.y, e.position.z),
                        quelmo::Quat(e.rotation.w, e.rotation.x, e.rotation.y, e.rotation.z), nullptr,
                        [&](SceneObject& root) { assignViews(root, e.viewIds, e.owner, what); });
  } catch (const ContentError& x) {
    engine_.log().error(what + ": " + x.what());
    connection_.destroyLocally(e.viewIds.front());
  }
}

bool NetSystem::destroy(SceneObject& object) {
  // Zero means no match. The map is keyed by view id, so finding an object takes a scan.
  uint32_t own = 0;
  for (const auto& [view, root] : objects_) {
    if (root.get() == &object) own = view;
  }
  if (own == 0) {
    engine_.log().error("Networked destroy of \"" + object.name() +
                        "\": not an object instantiated through the room service");
    return false;
  }
  // The room is asked first: if it refuses, the local object stays alive and the peers keep
  // agreeing.
  if (!logged(engine_, connection_.destroy(own)).ok()) return false;
  // The objects_ entry is left in place here; objectDestroying removes it when the object really
  // goes.
  engine_.destroy(object);
  return true;
}

int NetSystem::destroyPlayerObjects() {
  auto mine = connection_.destroyAllMine();
  if (!mine.ok()) {
    engine_.log().error("Room service: " + mine.error());
    return 0;
  }
  int count = 0;
  for (uint32_t view : mine.value()) {
    auto object = objects_.find(view);
    // Ids that are not the key of an object are skipped, so the count is of live objects
    // destroyed, not of ids returned.
    if (object == objects_.end()) continue;
    if (SceneObject* o = object->second.get()) {
      engine_.destroy(*o);
      ++count;
    }
  }
  return count;
}

void NetSystem::destroyLocally(SceneObject& object) {
  for (NetworkView* v : object.getComponentsInChildren<NetworkView>(true)) {
    // Id 0 marks a view that never got an id, so the connection has nothing to drop for it.
    if (v->id() != 0) connection_.destroyLocally(v->id());
  }
  engine_.destroy(object);
}

void NetSystem::destroyRoomObjects() {
  // The room is gone for this peer: so are the objects it carried. Scene views stay with the scene.
  for (auto& [view, root] : objects_) {
    // Destruction waits for the end of the frame, so objects_ does not change under this loop.
    if (SceneObject* o = root.get()) engine_.destroy(*o);
  }
  // With the entries gone now, objectDestroying finds nothing to drop for these objects later and
  // makes no further connection calls for them.
  objects_.clear();
  // Drops dead references along with the networked views; live scene views keep their entries and
  // ids.
  std::erase_if(views_, [](const auto& entry) {
    const NetworkView* v = entry.second.get();
    return v == nullptr || v->networked_;
  });
}

NetworkView* NetSystem::view(uint32_t viewId) const {
  auto it = views_.find(viewId);
  // Null covers both an unknown id and a known id whose view has died.
  return it == views_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- scene views and scene changes

void NetSystem::registerSceneView(NetworkView& v) {
  const uint32_t id = v.id();
  // Only a live holder blocks the id. An entry whose view has died is simply replaced further
  // down.
  if (auto it = views_.find(id); it != views_.end() && it->second) {
    // The same view can arrive twice, from its own onCreate and from a scene load, so a repeat is
    // not an error.
    if (it->second.get() == &v) return;
    engine_.log().error("NetworkView of \"" + v.object().path() + "\": view id " + std::to_string(id) +
                        " is taken by \"" + it->second->object().path() + "\"");
    return;
  }
  auto registered = connection_.registerSceneView(id);
  if (!registered.ok()) {
    engine_.log().error("NetworkView of \"" + v.object().path() + "\": " + registered.error());
    return;
  }
  // Marked and stored only after the connection accepted the id, so a refused view leaves no trace
  // in views_.
  v.sceneView_ = true;
  views_[id] = &v;
}

void NetSystem::registerSceneViews(Scene& scene) {
  // Inactive objects too: a scene view is addressable whether or not its object has run a hook yet.
  scene.visitAll([&](SceneObject& o) {
    for (NetworkView* v : o.getComponents<NetworkView>()) {
      // A view with id 0 has no fixed id to register, and a networked one was already entered by
      // assignViews.
      if (v->viewID != 0 && !v->networked_) registerSceneView(*v);
    }
  });
}

void NetSystem::sceneUnloading(Scene&) {
  // The connection and both maps are emptied together, so neither side keeps an id the other has
  // forgotten.
  connection_.forgetAllViews();
  views_.clear();
  objects_.clear();
}

void NetSystem::sceneLoaded(Scene& scene) {
  registerSceneViews(scene);
}

void NetSystem::objectDestroying(SceneObject& object) {
  // Looks at this object's own components only, not at those of its children.
  for (NetworkView* v : object.getComponents<NetworkView>()) {
    auto it = views_.find(v->id());
    // The pointer is compared too: a view refused for a duplicate id must not remove the entry of
    // the view that holds it.
    if (it != views_.end() && it->second.get() == v) {
      views_.erase(it);
      connection_.destroyLocally(v->id());
    }
  }
  for (auto it = objects_.begin(); it != objects_.end();) {
    if (it->second.get() == &object) {
      connection_.destroyLocally(it->first);
      // erase returns the next entry, so the iterator is advanced only in the other branch.
      it = objects_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- streams

void NetSystem::streamWrites() {
  // Cleared before the early return, so a frame without a tick does not inherit the last one's
  // flag.
  streamedThisFrame_ = false;
  if (!connection_.inRoom() || !connection_.streamTickDue()) return;
  streamedThisFrame_ = true;
  // Taken once, so all views written in this tick carry the same time.
  const double now = connection_.roomTime();
  for (auto& [id, ref] : views_) {
    NetworkView* v = ref.get();
    // Only the owner writes; onState makes the matching test and ignores states for views this
    // peer owns.
    if (v == nullptr || v->sync == ViewSync::Off || !v->isMine()) continue;
    const SceneObject& o = v->object();
    if (!o.activeInHierarchy() || o.destroyPending()) continue;
    // A copy, so a hook that changes the view's observers does not disturb the loop below.
    const std::vector<Ref<Component>> observers = v->observers();
    if (observers.empty()) continue;
    StateStream stream(id, now);
    stream.setPoseBox(v->poseBox());
    bool complete = true;
    // All observers write into one stream one after another, so the reading side must run them in
    // the same order to get its own values back.
    for (const Ref<Component>& observer : observers) {
      Component* c = observer.get();
      if (c == nullptr) continue;
      bool done = false;
      engine_.guarded(*c, "onSerializeState", [&] {
        dynamic_cast<StreamObserver&>(*c).onSerializeState(stream);
        // Reached only when the hook returns normally; a hook that is cut short leaves done false.
        done = true;
      });
      if (!done) {
        complete = false;  // a record cut short would be read back shifted
        break;
      }
    }
    // A view whose observers wrote nothing sends no record in this tick.
    if (!complete || stream.values().empty()) continue;
    const StreamMode mode =
        v->sync == ViewSync::ReliableChanged ? StreamMode::ReliableChanged : StreamMode::Unreliable;
    auto written = connection_.writeState(id, stream.takeValues(), mode);
    // A failed write costs this view one record; the loop goes on with the others.
    if (!written.ok()) diagnostics("net").warn("{}: {}", engine_.config().name, written.error());
  }
}

void NetSystem::onState(StateReceived&& e) {
  NetworkView* v = view(e.viewId);
  if (v == nullptr || v->isMine()) return;
  const SceneObject& o = v->object();
  if (!o.activeInHierarchy() || o.destroyPending()) return;
  const std::vector<Ref<Component>> observers = v->observers();
  // The stamp arrives in microseconds and the stream takes seconds: 2500000 becomes 2.5.
  StateStream stream(e.viewId, e.sender, static_cast<double>(e.sendTimeMicros) * 1e-6, std::move(e.values));
  stream.setPoseBox(v->poseBox());
  for (const Ref<Component>& observer : observers) {
    Component* c = observer.get();
    if (c == nullptr) continue;
    bool done = false;
    engine_.guarded(*c, "onSerializeState", [&] {
      dynamic_cast<StreamObserver&>(*c).onSerializeState(stream);
      done = true;
    });
    // A hook cut short leaves the read position unknown, so the observers after it would take the
    // wrong values; they are skipped for this record.
    if (!done) return;
  }
}

// ---------------------------------------------------------------- frame phases

void NetSystem::networkDispatch() {
  connection_.poll();
  // Bounded, so a callback that keeps reconnecting cannot hold the frame forever.
  for (int i = 0; i < 65536; ++i) {
    auto event = connection_.nextEvent();
    if (!event) break;
    handle(std::move(*event));
  }
}

void NetSystem::networkFlush() {
  // A stream tick is a send: its records go out with this frame. Otherwise the send rate decides.
  if (streamedThisFrame_) {
    connection_.flush();
  } else {
    connection_.poll();
  }
}

// ---------------------------------------------------------------- registration

NetSystem& installNet(Engine& engine, NetSettings settings) {
  // Once installed, the first system is returned and the settings passed here are ignored, so
  // custom settings must come before the first netOf.
  if (NetSystem* s = engine.system<NetSystem>()) return *s;
  return engine.addSystem(std::make_unique<NetSystem>(engine, std::move(settings)));
}

NetSystem& netOf(Engine& engine) {
  return installNet(engine);
}

void registerTypes(TypeRegistry& registry) {
  registry.add<NetworkView>();
  registry.add<TransformView>();
}

}  // namespace quelmo::net
