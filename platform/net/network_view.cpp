/*
 * Ties a scene object to the room: resolves which of its components stream state, answers who owns
 * it, and passes remote calls on to the engine's NetSystem. onCreate() registers a view that
 * carries a fixed id and then builds the observer list, which observers() and observe() also build
 * if it does not exist yet. Ownership is worked out at the time of asking, from the view's own
 * record or from the current master client. Behaviours reach all this through the nearest view at
 * or above their object. The trait functions at the end turn the setting names used in content and
 * values back into enums.
 */
#include "platform/net/network_view.h"

#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/net/net_system.h"
#include "platform/net/state_stream.h"

namespace quelmo::net {

const char* viewSyncName(ViewSync sync) {
  switch (sync) {
    case ViewSync::Off:
      return "off";
    case ViewSync::Unreliable:
      return "unreliable";
    case ViewSync::ReliableChanged:
      return "reliableChanged";
  }
  return "?";
}

const char* poseEncodingName(PoseEncoding encoding) {
  return encoding == PoseEncoding::Quantised ? "quantised" : "float";
}

void NetworkView::reflect(TypeBuilder<NetworkView>& t) {
  t.field("viewID", &NetworkView::viewID);
  t.field("observed", &NetworkView::observed);
  t.field("sync", &NetworkView::sync);
  t.field("poses", &NetworkView::poses);
  t.field("poseBoxMin", &NetworkView::poseBoxMin);
  t.field("poseBoxMax", &NetworkView::poseBoxMax);
}

// The box to quantise poses with, or nothing when poses go as floats. An axis whose minimum equals
// its maximum already makes the box invalid. The error is logged once a view, since this can be
// asked again for each record.
std::optional<PoseBox> NetworkView::poseBox() {
  if (poses != PoseEncoding::Quantised) return std::nullopt;
  const PoseBox box{poseBoxMin, poseBoxMax};
  if (box.valid()) return box;
  if (!badBoxLogged_) {
    badBoxLogged_ = true;
    engine().log().error("NetworkView of \"" + object().path() +
                         "\": poseBoxMax is not above poseBoxMin on every axis; streaming poses as floats");
  }
  return std::nullopt;
}

// A scene view has no stored owner: the master client is looked up at each call, so ownership
// follows a master switch without any update here.
uint32_t NetworkView::ownerActor() const {
  NetSystem& net = netOf(engine());
  if (!net.inRoom()) return 0;
  return sceneView_ ? net.masterActor() : owner_;
}

bool NetworkView::isMine() const {
  NetSystem& net = netOf(engine());
  if (!net.inRoom()) return false;
  return sceneView_ ? net.isMasterClient() : owner_ == net.localPlayer().actor;
}

std::string NetworkView::ownerName() const {
  return netOf(engine()).playerNameOf(ownerActor());
}

void NetworkView::onCreate() {
  // A view with networked_ set got its id from an instantiate and has an owning actor, so it must
  // not be registered as a scene view, which would belong to the master client.
  if (viewID != 0 && !networked_) netOf(engine()).registerSceneView(*this);
  resolveObservers();
}

// Builds the list from empty, so a second run does not list a component twice. A name in
// `observed` that cannot be used is logged and skipped, and the later ones move up in the stream
// order.
void NetworkView::resolveObservers() {
  resolved_ = true;
  observers_.clear();
  const SceneObject& o = object();
  if (observed.empty()) {
    for (const auto& c : o.components()) {
      if (dynamic_cast<StreamObserver*>(c.get()) != nullptr) observers_.emplace_back(c.get());
    }
    return;
  }
  for (const std::string& type : observed) {
    Component* c = o.getComponent(type);
    if (c == nullptr) {
      engine().log().error("NetworkView of \"" + o.path() + "\": observed component " + type +
                           " is not on the object");
    } else if (dynamic_cast<StreamObserver*>(c) == nullptr) {
      engine().log().error("NetworkView of \"" + o.path() + "\": observed component " + type +
                           " does not stream state (not a StreamObserver)");
    } else {
      observers_.emplace_back(c);
    }
  }
}

const std::vector<Ref<Component>>& NetworkView::observers() {
  if (!resolved_) resolveObservers();
  return observers_;
}

void NetworkView::observe(Component& c) {
  if (dynamic_cast<StreamObserver*>(&c) == nullptr) {
    throw std::logic_error("NetworkView::observe: " + c.typeName() + " is not a StreamObserver");
  }
  // Resolve first: a later lazy resolve would clear the list and lose the component added here,
  // and the configured observers have to come before it.
  if (!resolved_) resolveObservers();
  observers_.emplace_back(&c);
}

bool NetworkView::rpcWith(std::string_view name, CallTarget target, CallOptions options,
                          std::vector<Value> args) {
  return netOf(engine()).call(*this, name, target, std::move(args), options);
}

NetworkView* NetworkBehaviour::networkView() const {
  return object().getComponentInParent<NetworkView>();
}

bool NetworkBehaviour::isMine() const {
  NetworkView* v = networkView();
  return v == nullptr || v->isMine();
}

bool NetworkBehaviour::callFromOwner() const {
  const CallInfo* call = netOf(engine()).currentCall();
  if (call == nullptr) return true;
  NetworkView* v = networkView();
  // While a call is running, an object without a view refuses it, as there is no owner to compare
  // the sender with.
  return v != nullptr && call->sender == v->ownerActor();
}

}  // namespace quelmo::net

namespace quelmo {

// Names match exactly, case included. On failure `out` keeps its value and `error` lists the
// accepted names.
bool FieldTraits<net::ViewSync>::fromJson(const nlohmann::json& j, net::ViewSync& out, LoadContext&,
                                          std::string& error) {
  if (j.is_string()) {
    for (auto s : {net::ViewSync::Off, net::ViewSync::Unreliable, net::ViewSync::ReliableChanged}) {
      if (j.get<std::string>() == net::viewSyncName(s)) {
        out = s;
        return true;
      }
    }
  }
  error = "expected \"off\", \"unreliable\" or \"reliableChanged\"";
  return false;
}

bool FieldTraits<net::PoseEncoding>::fromJson(const nlohmann::json& j, net::PoseEncoding& out, LoadContext&,
                                              std::string& error) {
  // Left unset here; it is read only after fromValue() has returned true and so has filled it.
  net::PoseEncoding e;
  if (j.is_string() && fromValue(Value(j.get<std::string>()), e)) {
    out = e;
    return true;
  }
  error = "expected \"float\" or \"quantised\"";
  return false;
}

// The one place where pose encoding names are parsed; fromJson() goes through it. A value that is
// not a string fails and leaves `out` alone.
bool FieldTraits<net::PoseEncoding>::fromValue(const Value& v, net::PoseEncoding& out) {
  const std::string* s = v.asString();
  if (s == nullptr) return false;
  for (auto e : {net::PoseEncoding::Float, net::PoseEncoding::Quantised}) {
    if (*s == net::poseEncodingName(e)) {
      out = e;
      return true;
    }
  }
  return false;
}

bool FieldTraits<net::ViewSync>::fromValue(const Value& v, net::ViewSync& out) {
  const std::string* s = v.asString();
  if (s == nullptr) return false;
  for (auto sync : {net::ViewSync::Off, net::ViewSync::Unreliable, net::ViewSync::ReliableChanged}) {
    if (*s == net::viewSyncName(sync)) {
      out = sync;
      return true;
    }
  }
  return false;
}

}  // namespace quelmo
