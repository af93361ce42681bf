#pragma once

// The shipped "demo scene2" with the real room service on loopback and several client engines in one
// process, all driven from the test's thread: each round polls the server once and steps every engine
// once. Shared by the lobby, chat and shared-clock suites.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/registry.h"
#include "chat/chat.h"
#include "lobby/lobby.h"
#include "platform/audio/audio_system.h"
#include "platform/net/net_system.h"
#include "platform/packages/packages.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/ui_types.h"
#include "tests/platform/net/engine_peers.h"
#include "tests/support/test_paths.h"
#include "world/VantroTime.h"
#include "world/world.h"

namespace quelmo::testing {

class LobbyRoom : public ::testing::Test {
 protected:
  LobbyRoom() {
    // The world scene holds every kind of the game (helicopter cameras, the hills, vehicles).
    registry_ = app::makeRegistry();
  }
  // The peers join a room service that runs elsewhere (a quelmo-server process) at host:port.
  LobbyRoom(const std::string& host, uint16_t port) : registry_(app::makeRegistry()), peers_(host, port) {}

  // A new engine in "demo scene2", connecting to the test server through its lobby manager.
  Engine& addPeer(const std::string& name, const std::function<void(net::NetSettings&)>& adjust = {}) {
    Engine& e = peers_.addEngine(name, registry_, sourceContentFolder(), 7, frameStep_);
    installContent(e);
    audio::installAudio(e);  // the world's props and vehicles sound
    net::NetSettings ns;
    ns.settingsFile = e.config().configDir / "room-service.json";
    ns.serverOverride = "127.0.0.1:" + std::to_string(peers_.port());
    if (adjust) adjust(ns);
    net::installNet(e, ns);
    preparePeer(e);
    EXPECT_TRUE(e.loadSceneNow("demo scene2"));
    return e;
  }
  // addPeer, then rounds until it is in the room and every peer counts it.
  Engine& joinPeer(const std::string& name) {
    Engine& e = addPeer(name);
    EXPECT_TRUE(runUntil([&] {
      for (auto& p : peers_.engines()) {
        if (net::netOf(*p).playerCountInRoom() != static_cast<int>(peers_.engines().size())) return false;
      }
      return true;
    })) << name
        << " did not get into the room";
    return e;
  }

  // What a suite adds to each new engine before it loads the world (systems, resource loaders).
  virtual void preparePeer(Engine&) {}

  void round() { peers_.round(); }
  bool runUntil(const std::function<bool()>& done) { return peers_.runUntil(done); }
  void settle(int rounds = 30) { peers_.settle(rounds); }

  static std::vector<std::string> lobbyLines(Engine& e) {
    static const std::vector<std::string> kKnown = {
        "Connecting To Vantro Server",
        "Joined Lobby",
        "Joining to random room has failed!, Creating new room...",
        "Joined Room",
        "callmasterclient",
        "setonclients"};
    std::vector<std::string> out;
    for (const auto& entry : e.log().entries()) {
      for (const auto& k : kKnown) {
        if (entry.text == k) out.push_back(entry.text);
      }
    }
    return out;
  }
  static VantroTime& clock(Engine& e) { return *e.find("Nivra[Sky] Controller")->getComponent<VantroTime>(); }
  // The engine's copy of the networked object whose own view is `viewId`, or null.
  static SceneObject* copyOf(Engine& e, uint32_t viewId) {
    net::NetworkView* v = net::netOf(e).view(viewId);
    return v ? &v->object() : nullptr;
  }
  // The chat-open flag as the engine's own behaviours read it (it lives with the engine's interface).
  static bool chatOpenOn(Engine& e) {
    ui::Gui* previous = ui::Gui::current();
    ui::GuiSystem::of(e).immediate().makeCurrent();
    const bool open = ui::Gui::chatOpen();
    ui::Gui::setCurrent(previous);
    return open;
  }

  std::shared_ptr<TypeRegistry> registry_;
  double frameStep_ = 1.0 / 60.0;  // of the engines added from here on
  EnginePeers peers_;
};

}  // namespace quelmo::testing
