#include "helicopter/heli_network.h"

#include "platform/core/engine.h"
#include "platform/net/net_system.h"
#include "platform/net/network_view.h"

namespace TarnHeliproject {

bool ownedLocally(const quelmo::SceneObject& o) {
  // A view without an id was instantiated locally, not through the room: nobody else can own it.
  const auto* view = o.getComponent<quelmo::net::NetworkView>();
  return view == nullptr || view->id() == 0 || view->isMine();
}

void removeEverywhere(quelmo::SceneObject& o) {
  const auto* view = o.getComponent<quelmo::net::NetworkView>();
  if (view && view->id() != 0 && view->isMine()) {
    quelmo::net::NetSystem& net = quelmo::net::netOf(o.engine());
    if (net.inRoom() && net.destroy(o)) return;
  }
  o.engine().destroy(o);
}

void useReliableDeltaSync(quelmo::SceneObject& o) {
  if (auto* view = o.getComponent<quelmo::net::NetworkView>())
    view->setSync(quelmo::net::ViewSync::ReliableChanged);
}

}  // namespace TarnHeliproject
