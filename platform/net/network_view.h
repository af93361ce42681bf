#pragma once

// A networked view: the component through which a scene object takes part in the room. It has an id
// the same on every peer, an owner (the actor that instantiated the object; the master client for a
// view placed in a scene), streams the state of the components it observes, and sends remote calls.
//
// Content:
//   {"type": "NetworkView", "fields": {"viewID": 12, "observed": ["TransformView"], "sync": "unreliable"}}
// viewID is fixed (1..999) for a view placed in a scene and left 0 in templates: a networked
// instantiate gives it an id from the instantiating peer's block, before any hook of the object runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/net/room_connection.h"

namespace quelmo::net {

class NetSystem;
class StreamObserver;

// How the view's state stream travels.
enum class ViewSync : int32_t {
  Off,              // nothing is streamed
  Unreliable,       // every record in full, unreliable and sequenced: a newer one wins
  ReliableChanged,  // only the values that changed, reliable and in order with calls
};

// "off", "unreliable", "reliableChanged".
const char* viewSyncName(ViewSync sync);

class NetworkView : public Component {
 public:
  static constexpr const char* kTypeName = "NetworkView";
  static void reflect(TypeBuilder<NetworkView>& t);

  // --- fields ---
  int32_t viewID = 0;
  // Type names of components of this object whose state is streamed, in stream order. Empty: every
  // component of the object that is a StreamObserver, in component order.
  std::vector<std::string> observed;
  ViewSync sync = ViewSync::Unreliable;

  // --- identity and ownership ---
  // The same on every peer; 0 for a view that is not networked (a template instantiated locally).
  uint32_t id() const { return static_cast<uint32_t>(viewID); }
  // Placed in a scene with a fixed id: owned by whoever is master client at the moment.
  bool isSceneView() const { return sceneView_; }
  // The owning actor; 0 when unknown (not in a room).
  uint32_t ownerActor() const;
  // Whether this peer owns the view (and so writes its stream). Known from before the first hook of
  // an instantiated object.
  bool isMine() const;
  // The owner's player name, empty when unknown.
  std::string ownerName() const;

  // --- streaming ---
  void setSync(ViewSync s) { sync = s; }
  // The observers in stream order (resolved from `observed` when the view is created).
  const std::vector<Ref<Component>>& observers();
  // Adds an observer at the end of the stream order. `c` must be a StreamObserver.
  void observe(Component& c);

  // --- remote calls ---
  // Calls the remote call `name` through this view on the peers of `target`, with `args` (bool, int,
  // float, string, vector, rotation or a networked scene object). Only names some component of this
  // object registers as a remote call are sent; a call to All runs here at once, one to the master
  // client here when this peer is master. Outside a room the call reaches no peer and does not run
  // here either. Returns whether it was sent or run.
  template <class... A>
  bool rpc(std::string_view name, CallTarget target, bool buffered, A&&... args) {
    return rpcWith(name, target, CallOptions{.buffered = buffered}, {Value(std::forward<A>(args))...});
  }
  bool rpcWith(std::string_view name, CallTarget target, CallOptions options, std::vector<Value> args);

  void onCreate() override;

 private:
  friend class NetSystem;
  void resolveObservers();

  uint32_t owner_ = 0;      // the instantiating actor; 0 for scene views
  bool sceneView_ = false;  // registered as a view placed in the scene
  bool networked_ = false;  // given its id by a networked instantiate
  bool resolved_ = false;
  std::vector<Ref<Component>> observers_;
};

// A behaviour of a networked object: shortcuts to the object's own networked view.
class NetworkBehaviour : public Behaviour {
 public:
  // The view of this object (or, failing that, of the nearest parent that has one); null without.
  NetworkView* networkView() const;
  // Owned by this peer; true for an object without a networked view (nothing else can own it).
  bool isMine() const;
  // Inside the handler of a remote call: whether the call came from the owner of this view (true when no
  // remote call is running, as when code calls the handler itself). Handlers of calls that only the owner
  // may send refuse the others with it, since a sender's own flags cannot be trusted.
  bool callFromOwner() const;
};

}  // namespace quelmo::net

namespace quelmo {

// Content writes the synchronisation as a name: "off", "unreliable", "reliableChanged".
template <>
struct FieldTraits<net::ViewSync> {
  static std::string typeName() { return "view synchronisation"; }
  static bool fromJson(const nlohmann::json& j, net::ViewSync& out, LoadContext&, std::string& error);
  static Value toValue(net::ViewSync v) { return Value(std::string(net::viewSyncName(v))); }
  static bool fromValue(const Value& v, net::ViewSync& out);
};

}  // namespace quelmo
