// NetSystem: remote calls, and the events of the room service turned into engine actions and callbacks.

#include "platform/net/net_system.h"

#include "platform/core/engine.h"
#include "platform/core/overloaded.h"
#include "protocol/limits.h"

namespace quelmo::net {

namespace {

// The rule RemoteCallInfo::call applies on the receiving side, checked before anything is sent.
bool accepts(ValueType want, ValueType got) {
  // The rule runs one way: an Int fits a Float parameter, a Float does not fit an Int one. None
  // fits an Object parameter as a reference to nothing.
  return got == want || (want == ValueType::Float && got == ValueType::Int) ||
         (want == ValueType::Object && got == ValueType::None);
}

std::string typeList(const std::vector<ValueType>& types) {
  std::string out = "(";
  for (size_t i = 0; i < types.size(); ++i) out += (i ? ", " : "") + std::string(valueTypeName(types[i]));
  return out + ")";
}

std::string typeList(const std::vector<Value>& values) {
  std::vector<ValueType> types;
  for (const Value& v : values) types.push_back(v.type());
  return typeList(types);
}

bool argumentsFit(const RemoteCallInfo& info, const std::vector<Value>& args) {
  if (args.size() != info.arguments.size()) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!accepts(info.arguments[i], args[i].type())) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- values

bool NetSystem::toWire(const Value& v, protocol::WireValue& out, std::string& error) const {
  // A failed conversion leaves `out` alone and puts the reason in `error`, which call() logs with
  // the argument's position. The dereferences rely on the type the switch has just tested.
  switch (v.type()) {
    case ValueType::None:
      out = std::monostate{};
      return true;
    case ValueType::Bool:
      out = *v.asBool();
      return true;
    case ValueType::Int:
      out = *v.asInt();
      return true;
    case ValueType::Float:
      out = *v.asFloat();
      return true;
    case ValueType::String:
      // The limit is in bytes, so a text with multi-byte characters reaches it with fewer
      // characters.
      if (v.asString()->size() > protocol::kMaxValueStringBytes) {
        error = "a string is at most " + std::to_string(protocol::kMaxValueStringBytes) + " bytes";
        return false;
      }
      out = *v.asString();
      return true;
    case ValueType::Vec3: {
      const quelmo::Vec3 p = *v.asVec3();
      out = protocol::Vec3{p.x, p.y, p.z};
      return true;
    }
    case ValueType::Quat: {
      const quelmo::Quat q = *v.asQuat();
      out = protocol::Quat{q.x, q.y, q.z, q.w};
      return true;
    }
    case ValueType::Object: {
      SceneObject* o = v.asObject()->get();
      // An empty reference, or one whose object is gone, travels as view 0, the id of a view that
      // is not networked.
      if (o == nullptr) {
        out = protocol::ViewRef{0};
        return true;
      }
      // Other peers find an object by a view id, so the first view that has one stands for the
      // object; views with id 0 are passed over.
      for (NetworkView* view : o->getComponents<NetworkView>()) {
        if (view->id() != 0) {
          out = protocol::ViewRef{view->id()};
          return true;
        }
      }
      error = "the object \"" + o->name() + "\" has no networked view, so other peers cannot find it";
      return false;
    }
    case ValueType::Color:
      break;
  }
  error = std::string("a ") + valueTypeName(v.type()) + " does not travel in remote calls";
  return false;
}

Value NetSystem::fromWire(const protocol::WireValue& w) const {
  // The counterpart of toWire. The wire holds a rotation as x, y, z, w, while the engine's
  // constructor takes w first.
  return std::visit(Overloaded{
                        [](std::monostate) { return Value(); },
                        [](bool b) { return Value(b); },
                        [](int32_t i) { return Value(i); },
                        [](float f) { return Value(f); },
                        [](const std::string& s) { return Value(s); },
                        [](const protocol::Vec3& p) { return Value(quelmo::Vec3(p.x, p.y, p.z)); },
                        [](const protocol::Quat& q) { return Value(quelmo::Quat(q.w, q.x, q.y, q.z)); },
                        // Packed poses travel in state streams only; a call never carries one.
                        [](const protocol::PackedPose&) { return Value(); },
                        [this](const protocol::ViewRef& r) {
                          // The id is looked up among this peer's views; an unknown one gives an
                          // empty object reference.
                          NetworkView* v = view(r.viewId);
                          return Value(v ? Ref<SceneObject>(&v->object()) : Ref<SceneObject>());
                        },
                    },
                    w);
}

// ---------------------------------------------------------------- calls

std::vector<NetSystem::Receiver> NetSystem::receiversOf(NetworkView& v, std::string_view operation) const {
  std::vector<Receiver> out;
  // Several components of one object may register the same name; all of them are returned, in the
  // order getComponents gives.
  for (Component* c : v.object().getComponents<Component>()) {
    if (const RemoteCallInfo* info = c->typeInfo().findRemoteCall(operation)) out.push_back({c, info});
  }
  return out;
}

bool NetSystem::call(NetworkView& v, std::string_view operation, CallTarget target, std::vector<Value> args,
                     CallOptions options) {
  const std::string what =
      "Remote call \"" + std::string(operation) + "\" through \"" + v.object().name() + "\"";
  if (v.id() == 0) {
    engine_.log().error(what + ": the view is not networked (it has no id)");
    return false;
  }
  const auto receivers = receiversOf(v, operation);
  if (receivers.empty()) {
    engine_.log().error(what + ": no component of the object registers it as a remote call");
    return false;
  }
  // Each receiver is checked, since run() later passes the same arguments to all of them; one
  // mismatch refuses the call for the others too.
  for (const Receiver& r : receivers) {
    if (!argumentsFit(*r.info, args)) {
      engine_.log().error(what + ": " + r.component->typeName() + " takes " + typeList(r.info->arguments) +
                          ", not " + typeList(args));
      return false;
    }
  }
  // Converted in full before anything is sent, so a bad third argument stops the call while
  // nothing has gone out.
  std::vector<protocol::WireValue> wire(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    std::string error;
    if (!toWire(args[i], wire[i], error)) {
      engine_.log().error(what + ": argument " + std::to_string(i + 1) + ": " + error);
      return false;
    }
  }
  // When several components register the name, the first one alone decides this; an unbuffered
  // call keeps the caller's options as they are.
  if (options.buffered && receivers.front().info->keepNewestOnly) options.compact = true;
  auto outcome = connection_.call(v.id(), operation, target, std::move(wire), options);
  if (!outcome.ok()) {
    // Outside a room this is the expected way of things (a kick sent while the connection is gone).
    engine_.log().write(connection_.inRoom() ? LogLevel::Error : LogLevel::Warning,
                        "Room service: " + outcome.error());
    return false;
  }
  // The local run gets the original values, not ones converted to the wire and back, and finishes
  // before call() returns.
  if (outcome.value().runLocally) run(v, operation, args, connection_.localActor());
  return true;
}

void NetSystem::run(NetworkView& v, std::string_view operation, const std::vector<Value>& args,
                    uint32_t sender) {
  SceneObject& o = v.object();
  if (o.destroyPending()) return;  // on its way out: nothing runs on it any more
  // An inactive object misses the call for good: nothing is kept for when it becomes active.
  if (!o.activeInHierarchy()) {
    engine_.log().warning("Remote call \"" + std::string(operation) + "\" not run: \"" + o.name() +
                          "\" is inactive");
    return;
  }
  Engine::Scope scope(engine_);
  const CallInfo info{sender, connection_.roomTime(), &v, operation};
  // A receiver may itself make a call that runs locally and enters run() again, so the outer info
  // is saved here and put back at the end. `info` lives on this stack frame, so a return added in
  // between must restore current_ as well.
  const CallInfo* outer = current_;
  current_ = &info;
  // A string_view need not end in a zero byte, which the C string handed to guarded needs.
  const std::string hook(operation);
  for (const Receiver& r : receiversOf(v, operation)) {
    Component* c = r.component.get();
    // An earlier receiver may have destroyed this component; its reference is then null.
    if (c == nullptr) continue;
    engine_.guarded(*c, hook.c_str(), [&] { r.info->call(*c, args); });
  }
  current_ = outer;
}

void NetSystem::onCall(CallReceived&& e) {
  NetworkView* v = view(e.viewId);
  if (v == nullptr) return;  // an object this peer could not make, or has let go of
  // run() would loop over no receivers and say nothing, so an unregistered name is reported here.
  if (receiversOf(*v, e.operation).empty()) {
    engine_.log().error("Remote call \"" + e.operation + "\" from actor " + std::to_string(e.sender) +
                        ": no component of \"" + v->object().name() + "\" registers it as a remote call");
    return;
  }
  std::vector<Value> args;
  args.reserve(e.args.size());
  for (const protocol::WireValue& w : e.args) args.push_back(fromWire(w));
  run(*v, e.operation, args, e.sender);
}

// ---------------------------------------------------------------- callbacks

template <class F>
void NetSystem::notify(const char* name, F&& f) {
  // Calls f on the components that implement RoomCallbacks, in two passes: gather, then call.
  // Components created by a callback during the second pass miss this event.
  Engine::Scope scope(engine_);
  // Collected first: a callback may create, destroy or deactivate objects.
  std::vector<std::pair<Ref<Component>, RoomCallbacks*>> targets;
  engine_.scene().visitActive([&](SceneObject& o) {
    if (o.destroyPending()) return true;
    for (Component* c : o.getComponents<Component>()) {
      auto* callbacks = dynamic_cast<RoomCallbacks*>(c);
      if (callbacks != nullptr && c->enabled() && c->created()) targets.emplace_back(c, callbacks);
    }
    return true;
  });
  for (auto& [ref, callbacks] : targets) {
    Component* c = ref.get();
    // Tested again before each call, because an earlier callback may have destroyed, disabled or
    // deactivated this one. The raw callbacks pointer is used only once the Ref has shown that the
    // component still exists.
    if (c == nullptr || !c->isActiveAndEnabled() || c->object().destroyPending()) continue;
    RoomCallbacks* target = callbacks;
    engine_.guarded(*c, name, [&] { f(*target); });
  }
}

// Callbacks run inside notify, before it returns, and see whatever state was set ahead of it, so
// the order of the steps within a case matters.
void NetSystem::handle(RoomEvent&& event) {
  std::visit(
      Overloaded{
          [&](ConnectedToMaster&) {
            notify("onConnectedToMaster", [](RoomCallbacks& c) { c.onConnectedToMaster(); });
          },
          [&](LobbyJoined&) { notify("onJoinedLobby", [](RoomCallbacks& c) { c.onJoinedLobby(); }); },
          [&](RandomJoinFailed& e) {
            notify("onRandomJoinFailed", [&](RoomCallbacks& c) { c.onRandomJoinFailed(e.code, e.text); });
          },
          [&](JoinFailed& e) {
            notify("onJoinRoomFailed",
                   [&](RoomCallbacks& c) { c.onJoinRoomFailed(e.request, e.code, e.text); });
          },
          [&](RoomJoined&) {
            // Emptied before the callbacks run, so no entry of an earlier room carries over into
            // this one.
            names_.clear();
            rememberNames();
            notify("onJoinedRoom", [](RoomCallbacks& c) { c.onJoinedRoom(); });
          },
          [&](RoomLeft&) {
            // Room objects are dealt with before the callbacks, while names_ is cleared after
            // them, so its entries for the room just left are still there during onLeftRoom.
            destroyRoomObjects();
            notify("onLeftRoom", [](RoomCallbacks& c) { c.onLeftRoom(); });
            names_.clear();
          },
          [&](Disconnected& e) {
            // Same order as for RoomLeft, as a lost connection ends the room without that event
            // having to come first.
            destroyRoomObjects();
            notify("onDisconnected", [&](RoomCallbacks& c) { c.onDisconnected(e.reason); });
            names_.clear();
          },
          [&](PlayerEntered& e) {
            // Stored before the callbacks, so a name lookup made from onPlayerEntered already has
            // the entry.
            names_[e.actor] = e.name;
            const RoomPlayer player{e.actor, e.name};
            notify("onPlayerEntered", [&](RoomCallbacks& c) { c.onPlayerEntered(player); });
          },
          [&](PlayerLeft& e) {
            // Only the actor number is taken from the event; the name is looked up. The entry in
            // names_ is not erased here, so it outlasts the player's leaving.
            const RoomPlayer player{e.actor, playerNameOf(e.actor)};
            notify("onPlayerLeft", [&](RoomCallbacks& c) { c.onPlayerLeft(player); });
          },
          [&](MasterSwitched& e) {
            const RoomPlayer master{e.masterActor, playerNameOf(e.masterActor)};
            notify("onMasterClientSwitched", [&](RoomCallbacks& c) { c.onMasterClientSwitched(master); });
          },
          [&](PlayerRenamed& e) { names_[e.actor] = e.name; },
          [&](ObjectInstantiated& e) { onInstantiated(std::move(e)); },
          [&](ObjectDestroyed& e) {
            // An unknown id is ignored. The stored reference may be empty when the object is
            // already gone, hence the second test.
            auto object = objects_.find(e.viewId);
            if (object == objects_.end()) return;
            if (SceneObject* o = object->second.get()) engine_.destroy(*o);
          },
          [&](CallReceived& e) { onCall(std::move(e)); },
          [&](StateReceived& e) { onState(std::move(e)); },
          [&](Refused& e) {
            // A refusal is only logged; no callback hears of it.
            engine_.log().warning("Room service refused " + std::string(protocol::messageName(e.refused)) +
                                  " (" + std::string(protocol::refusalCodeName(e.code)) + "): " + e.text);
          },
      },
      event);
}

}  // namespace quelmo::net
