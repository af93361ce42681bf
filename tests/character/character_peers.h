#pragma once

// Engines on the shipped character templates, in a room of the real room service on loopback: a flat
// yard whose floor's top lies at y = 0, real physics, the shipped input axes, a chosen frame step.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "character/RPGMovement.h"
#include "character/character.h"
#include "lobby/lobby.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/input/input.h"
#include "platform/net/net_system.h"
#include "platform/packages/packages.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_types.h"
#include "tests/platform/net/engine_peers.h"
#include "tests/support/test_paths.h"
#include "world/world.h"

namespace quelmo::testing {

class CharacterPeers : public ::testing::Test {
 protected:
  CharacterPeers() {
    physics::registerTypes(*registry_);
    audio::registerTypes(*registry_);
    anim::registerTypes(*registry_);
    packages::registerTypes(*registry_);
    render::registerTypes(*registry_);
    ui::registerTypes(*registry_);
    net::registerTypes(*registry_);
    lobby::registerTypes(*registry_);
    world::registerTypes(*registry_);
    character::registerTypes(*registry_);
    content_ = freshTestFolder();
    std::filesystem::copy(sourceContentFolder() / "resources", content_ / "resources",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(sourceContentFolder() / "input.json", content_ / "input.json");
    writeTextFile(content_ / "build.json", R"({"scenes": ["Yard"]})");
    writeTextFile(content_ / "scenes/Yard.json", R"({"objects": [{"name": "Floor", "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]}]})");
    writeTextFile(content_ / "resources/Test/Crate.json", R"({"object": {"name": "Crate", "components": [
        {"type": "Rigidbody", "fields": {"mass": 30, "useGravity": false}},
        {"type": "BoxCollider", "fields": {"size": [0.6, 0.6, 0.6]}}]}})");
  }
  ~CharacterPeers() override { ui::Gui::setChatOpen(false); }

  // A peer in the room "yard" (the first one creates it).
  Engine& peer(const std::string& name, double frameStep = 1.0 / 60.0) {
    Engine& e = peers_.addEngine(name, registry_, content_, 5, frameStep);
    installContent(e);
    physics::installPhysics(e);
    audio::installAudio(e);
    net::NetSystem& net = net::installNet(e);
    std::vector<std::string> problems;
    inputOf(e).loadAxes(content_ / "input.json", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(e.loadSceneNow("Yard"));
    net.setSendRate(10);
    net.setSendRateOnSerialize(10);
    peers_.joinRoom(e, name, "yard");
    return e;
  }

  // The owner's walking character, standing on the floor after a few frames.
  RPGMovement& spawn(Engine& e, const std::string& path = "VantroVehicles/bandit", Vec3 at = Vec3(0)) {
    SceneObject* o = net::netOf(e).instantiate(path, at, kQuatIdentity);
    if (!o) throw std::runtime_error("no character instantiated from " + path);
    for (int i = 0; i < 10; ++i) round();
    return *o->getComponent<RPGMovement>();
  }
  // The copy of `owner` on another peer, once it is there.
  RPGMovement& copyOn(Engine& e, const RPGMovement& owner) {
    const uint32_t id = owner.networkView()->id();
    EXPECT_TRUE(runUntil([&] { return net::netOf(e).view(id) != nullptr; }));
    return *net::netOf(e).view(id)->object().getComponent<RPGMovement>();
  }

  static void hold(Engine& e, const std::string& key, bool down = true) { inputOf(e).queueKey(key, down); }
  void round() {
    peers_.round();
    if (afterRound) afterRound();
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  // Rounds until `e`'s game time has advanced by `seconds`.
  void runFor(Engine& e, double seconds) {
    const double end = e.time() + seconds - 1e-9;
    while (e.time() < end) round();
  }
  bool runUntil(const std::function<bool()>& done) {
    return peers_.runUntil(
        [&] {
          if (afterRound) afterRound();
          return done();
        },
        std::chrono::seconds(10));
  }
  // Called after every round of the helpers above (a watch on some peer's state).
  std::function<void()> afterRound;

  std::shared_ptr<TypeRegistry> registry_ = std::make_shared<TypeRegistry>();
  std::filesystem::path content_;
  EnginePeers peers_;
};

}  // namespace quelmo::testing
