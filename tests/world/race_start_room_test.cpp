// The race start over the real room service: a click on one peer's start object starts the countdown
// and the colour change on every peer of the room.

#include "platform/audio/audio_system.h"
#include "platform/net/net_system.h"
#include "platform/render/mesh_renderer.h"
#include "tests/platform/net/engine_peers.h"
#include "tests/world/props_fixture.h"
#include "world/StartLights.h"
#include "world/StartRacing.h"

namespace quelmo::testing {
namespace {

// Two engines join one room; the second clicks and the first is watched, so a pass needs the start
// to cross the network rather than only run locally.
TEST(RaceStartRoom, AClickStartsTheRaceOnEveryPeer) {
  // Both engines load this same content, so StartButton carries view ID 40 on each of them.
  const auto content = propContent(
      R"([{"name": "Race", "template": "Props/RaceStart",
           "overrides": [{"object": "StartButton", "type": "NetworkView", "fields": {"viewID": 40}}]}])");
  const auto registry = propTypes();
  EnginePeers peers;
  std::vector<Engine*> engines;
  for (const char* name : {"a", "b"}) {
    Engine& e = peers.addEngine(name, registry, content, 11);
    installContent(e);
    physics::installPhysics(e);
    audio::installAudio(e);
    net::installNet(e, net::NetSettings{});
    ASSERT_TRUE(e.loadSceneNow("Props"));
    ASSERT_TRUE(peers.joinRoom(e, name, "race"));
    engines.push_back(&e);
  }
  auto lights = [](Engine& e) -> StartLights& {
    return *objectNamed(e, "Pole2").getComponent<StartLights>();
  };
  auto colour = [](Engine& e) {
    return objectNamed(e, "StartButton").getComponent<MeshRenderer>()->materials[0].color;
  };
  {
    // The click handler is called directly, inside the second engine's scope; the block closes
    // that scope before the peers run again.
    Engine::Scope scope(*engines[1]);
    objectNamed(*engines[1], "StartButton").getComponent<StartRacing>()->onPointerClick(PointerEvent{});
  }
  // Waits on the peer that did not click; the loop below then checks both without further waiting.
  ASSERT_TRUE(peers.runUntil([&] { return lights(*engines[0]).Light0->enabled(); }));
  for (Engine* e : engines) {
    SCOPED_TRACE(e->config().name);
    EXPECT_TRUE(lights(*e).Light0->enabled());
    EXPECT_EQ(colour(*e), StartRacing::kGreen);
  }
  // Measured on the first engine's clock once its light is seen: a start of 2.0 waits until time
  // passes 8.5.
  const double start = engines[0]->time();
  ASSERT_TRUE(peers.runUntil([&] { return engines[0]->time() > start + 6.5; }, std::chrono::seconds(30)));
  for (Engine* e : engines) {
    SCOPED_TRACE(e->config().name);
    EXPECT_FALSE(lights(*e).Light3->enabled());
    EXPECT_EQ(colour(*e), StartRacing::kRed);
    expectNoErrors(*e);
  }
}

}  // namespace
}  // namespace quelmo::testing
