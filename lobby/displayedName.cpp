#include "lobby/displayedName.h"

#include "platform/core/engine.h"
#include "platform/net/net_system.h"

using quelmo::net::CallTarget;

void displayedName::reflect(quelmo::TypeBuilder<displayedName>& t) {
  t.field("Mename", &displayedName::Mename);
  t.field("plname", &displayedName::plname);
  t.field("Myname1", &displayedName::Myname1);
  t.field("Myname2", &displayedName::Myname2);
  // Only the newest name of an avatar matters to a late joiner.
  t.remoteCall("Sendname", &displayedName::Sendname, true);
}

void displayedName::announce() {
  if (auto* view = networkView()) {
    // The service too refuses it from anyone but the owner.
    view->rpcWith("Sendname", CallTarget::All,
                  quelmo::net::CallOptions{.buffered = true, .compact = true, .ownerOnly = true}, {quelmo::Value(Mename)});
  }
}

void displayedName::onStart() {
  quelmo::net::NetSystem& net = quelmo::net::netOf(engine());
  Mename = net.playerName();
  if (!isMine()) return;
  announced_ = true;
  announce();
  plname->setActive(false);
}

void displayedName::Sendname(std::string param) {
  quelmo::net::NetSystem& net = quelmo::net::netOf(engine());
  const quelmo::net::CallInfo* call = net.currentCall();
  quelmo::net::NetworkView* view = networkView();
  if (call && view && call->sender != view->ownerActor()) {
    log().warning("Sendname refused: actor " + std::to_string(call->sender) + " (" + net.playerNameOf(call->sender) +
                  ") does not own " + object().name());
    // A buffered call of the same view and name replaces the owner's in the service's buffer, so the
    // owner's peer, which gets every such call, announces again: late joiners then get the owner's
    // name after the refused one. Once a frame is enough, since the new announcement follows every
    // call this frame brought.
    if (announced_ && isMine() && reannouncedFrame_ != engine().frameCount()) {
      reannouncedFrame_ = engine().frameCount();
      announce();
    }
    return;
  }
  Myname1->text = param;
  Myname2->text = param;
  object().setName(param);
}
