// The room service as a process (build/quelmo-server) and game engines as its clients, through a
// lossy link: 5 % of the datagrams each end receives are lost and the rest wait 100 ± 20 ms (the
// datagram shim on both ends: --faults on the server, QUELMO_NET_FAULTS in the clients). Remote rigid
// bodies (one in quantised poses, one scene view) and a helicopter converge on their owners' poses; a
// master that vanishes without a goodbye is replaced after the server's timeout and the room's scene
// views go on under the new master.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/net/net_system.h"
#include "platform/net/pose_quantiser.h"
#include "tests/helicopter/heli_fixture.h"
#include "tests/platform/net/engine_peers.h"
#include "tests/support/child_process.h"
#include "world/NetworkRigidbody.h"
#include "world/world.h"

namespace quelmo::testing::fault_test {

using net::netOf;

constexpr const char* kFaults = "loss=5%,delay=100ms,jitter=20ms";
// A body at rest: the copy lands on the owner's pose within the quantiser's error (half a 1.95 mm step
// an axis in the ±256 box, 0.3°), and a float copy on it exactly.
constexpr float kRestDistance = 0.002f;
constexpr float kRestDegrees = 0.3f;
// A hovering helicopter: the copy follows it within half a unit.
constexpr float kHoverDistance = 0.5f;

const std::string kCrateFields =
    R"({"type": "Rigidbody", "fields": {"useGravity": false, "angularDrag": 0}}, {"type": "BoxCollider"},
       {"type": "NetworkRigidbody", "fields": {"m_InterpolationBackTime": 0.15, "m_ExtrapolationLimit": 0.4}})";

class LossyLinkTest : public HeliFixture {
 protected:
  LossyLinkTest() {
    world::registerTypes(*registry);
    writeFile(dir / "resources/Test/Crate.json",
              R"({"object": {"name": "Crate", "components": [
                 {"type": "NetworkView", "fields": {"poses": "quantised"}}, )" +
                  kCrateFields + "]}}");
    writeFile(dir / "build.json", R"({"scenes": ["Arena"]})");
    writeFile(dir / "scenes/Arena.json", "{\"objects\": [" + kGround + "," + kFollowCamera +
                                             R"(, {"name": "SceneCrate", "position": [0, 1, 5], "components": [
                 {"type": "NetworkView", "fields": {"viewID": 5, "poses": "quantised",
                  "poseBoxMin": [-50, -10, -50], "poseBoxMax": [50, 40, 50]}}, )" +
                                             kCrateFields + "]}]}");
    writeFile(dir / "server.json", R"({"peerTimeoutMs": 2500, "statsIntervalMs": 100})");
    ::setenv("QUELMO_NET_FAULTS", kFaults, 1);
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{QUELMO_SERVER_BINARY, "--port", "0", "--faults", std::string(kFaults) + ",seed=9",
                                 "--config", (dir / "server.json").string()},
        std::vector<std::string>{});
    const auto listening = server_->awaitLine("listening on 127.0.0.1:", 20);
    if (!listening) {
      ADD_FAILURE() << "the server did not start:\n" << server_->output();
      return;
    }
    peers_ = std::make_unique<EnginePeers>("127.0.0.1",
                                           static_cast<uint16_t>(std::stoi(listening->substr(listening->rfind(':') + 1))));
  }
  ~LossyLinkTest() override {
    peers_.reset();
    ::unsetenv("QUELMO_NET_FAULTS");
  }

  Engine& addPeer(const std::string& name) {
    Engine& e = peers_->addEngine(name, registry, dir);
    installContent(e);
    physics::installPhysics(e);
    audio::installAudio(e);
    net::installNet(e);
    std::vector<std::string> problems;
    inputOf(e).loadAxes(dir / "input.json", problems);
    EXPECT_TRUE(e.loadSceneNow("Arena"));
    EXPECT_TRUE(peers_->joinRoom(e, name, "lossy")) << server_->output();
    return e;
  }
  bool runUntil(const std::function<bool()>& done, int seconds = 10) {
    return peers_->runUntil(done, std::chrono::seconds(seconds));
  }
  static bool atRestOn(const SceneObject& copy, Vec3 p, Quat q) {
    return glm::distance(copy.transform().position(), p) <= kRestDistance &&
           angleBetween(copy.transform().rotation(), q) <= kRestDegrees;
  }
  static std::string poseOf(const SceneObject& o) {
    const Vec3 p = o.transform().position();
    return std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z);
  }
  static SceneObject& sceneCrate(Engine& e) { return objectNamed(e, "SceneCrate"); }

  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<EnginePeers> peers_;
};

TEST_F(LossyLinkTest, RemoteBodiesAndHelicoptersConvergeOnTheirOwnersPoses) {
  ASSERT_TRUE(peers_);
  Engine& owner = addPeer("Pilot");
  Engine& watcher = addPeer("Watcher");
  SceneObject* crate = netOf(owner).instantiate("Test/Crate", Vec3(0, 1, 0), kQuatIdentity);
  SceneObject* heli = netOf(owner).instantiate("VantroVehicles/KXHelicopterReal", Vec3(20, 0, 0), kQuatIdentity);
  ASSERT_TRUE(crate && heli);
  const uint32_t crateId = crate->getComponent<net::NetworkView>()->id();
  const uint32_t heliId = heli->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(runUntil([&] { return netOf(watcher).view(crateId) && netOf(watcher).view(heliId); }));
  SceneObject& crateCopy = netOf(watcher).view(crateId)->object();
  ASSERT_TRUE(netOf(watcher).view(crateId)->poseBox()) << "the crate's template streams quantised poses";
  SceneObject& heliCopy = netOf(watcher).view(heliId)->object();

  // The crate flies off spinning, the helicopter climbs.
  auto* body = crate->getComponent<physics::Rigidbody>();
  body->setVelocity(Vec3(4, 0, 0));
  body->setAngularVelocity(Vec3(0, 1, 0));
  auto& pilot = *heli->getComponent<TarnHeliproject::KXHelicopterScript>();
  ASSERT_TRUE(runUntil([&] { return pilot.enabled(); }));
  pilot.rotor_Velocity = 1;
  inputOf(owner).queueKey("W", true);
  ASSERT_TRUE(runUntil([&] { return heli->transform().position().y > 3 && crateCopy.transform().position().x > 3; }))
      << "crate copy at " << poseOf(crateCopy) << ", helicopter at " << poseOf(*heli);

  // Both come to rest; the copies settle on their owners' poses.
  body->setVelocity(Vec3(0));
  body->setAngularVelocity(Vec3(0));
  const Vec3 restAt(10, 2, -3);
  const Quat restRot = angleAxis(73, glm::normalize(Vec3(1, 2, 0)));
  crate->transform().setPositionAndRotation(restAt, restRot);
  inputOf(owner).queueKey("W", false);
  pilot.rotor_Velocity = pilot.currentHoverSpeed();
  ASSERT_TRUE(runUntil([&] { return atRestOn(crateCopy, restAt, restRot); }))
      << "crate copy at " << poseOf(crateCopy) << ", "
      << angleBetween(crateCopy.transform().rotation(), restRot) << "° off";
  ASSERT_TRUE(runUntil([&] {
    return glm::distance(heliCopy.transform().position(), heli->transform().position()) < kHoverDistance;
  })) << "helicopter copy at "
      << poseOf(heliCopy) << ", owner at " << poseOf(*heli);
  EXPECT_EQ(watcher.log().countContaining("State inconsistent"), 0u);
  EXPECT_TRUE(netOf(watcher).inRoom());
}

TEST_F(LossyLinkTest, AMasterThatVanishesIsReplacedAfterTheTimeoutAndTheSceneViewsGoOn) {
  ASSERT_TRUE(peers_);
  Engine& first = addPeer("First");
  Engine& second = addPeer("Second");
  ASSERT_TRUE(netOf(first).isMasterClient());
  // The master simulates the scene's crate; the other copy follows.
  sceneCrate(first).transform().setPositionAndRotation(Vec3(3, 1, 0), angleAxis(30, kVecUp));
  ASSERT_TRUE(runUntil([&] { return atRestOn(sceneCrate(second), Vec3(3, 1, 0), angleAxis(30, kVecUp)); }))
      << poseOf(sceneCrate(second));

  // The master's game hangs: no goodbye, no answer. After the server's timeout (2.5 s) the other peer
  // is master and owns the scene's views.
  peers_->setFrozen(first, true);
  const auto frozenAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(runUntil([&] { return netOf(second).isMasterClient(); }, 15)) << server_->output();
  EXPECT_GE(std::chrono::steady_clock::now() - frozenAt, std::chrono::milliseconds(2000))
      << "replaced before the timeout";
  auto* view = sceneCrate(second).getComponent<net::NetworkView>();
  EXPECT_TRUE(view->isSceneView());
  EXPECT_TRUE(view->isMine());
  EXPECT_EQ(netOf(second).playerCountInRoom(), 1);

  // The new master moves the scene's crate, and a newcomer's copy lands on it.
  const Vec3 movedTo(-4, 1, 2);
  const Quat movedRot = angleAxis(-120, kVecUp);
  sceneCrate(second).transform().setPositionAndRotation(movedTo, movedRot);
  peers_->removeEngine(first);
  Engine& third = addPeer("Third");
  EXPECT_FALSE(netOf(third).isMasterClient());
  EXPECT_FALSE(sceneCrate(third).getComponent<net::NetworkView>()->isMine());
  ASSERT_TRUE(runUntil([&] { return atRestOn(sceneCrate(third), movedTo, movedRot); }))
      << poseOf(sceneCrate(third));
}

}  // namespace quelmo::testing::fault_test
