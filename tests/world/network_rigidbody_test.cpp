// NetworkRigidbody over a real state stream: two engines and the room service on loopback, a crate
// template written for the test. The owner simulates the crate; the other peer's copy follows it from
// the states it buffers.

#include "world/NetworkRigidbody.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/net/net_system.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/content_scenes.h"
#include "tests/platform/net/engine_peers.h"
#include "tests/support/test_paths.h"
#include "world/world.h"

namespace quelmo::testing {
namespace {

using net::netOf;

void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class RigidbodyPeers : public ::testing::Test {
 protected:
  RigidbodyPeers() {
    registry_ = std::make_shared<TypeRegistry>();
    net::registerTypes(*registry_);
    physics::registerTypes(*registry_);
    world::registerTypes(*registry_);
    content_ = freshTestFolder();
    write(content_ / "build.json", R"({"scenes": ["Yard"]})");
    write(content_ / "scenes/Yard.json", R"({"objects": []})");
    write(content_ / "resources/Test/Crate.json", R"({"object": {"name": "Crate", "components": [
      {"type": "NetworkView"},
      {"type": "Rigidbody", "fields": {"useGravity": false, "angularDrag": 0}},
      {"type": "BoxCollider"},
      {"type": "NetworkRigidbody", "fields": {"m_InterpolationBackTime": 0.15, "m_ExtrapolationLimit": 0.4}}]}})");
  }
  // A peer in the room "yard" (the first creates it), with the lobby's rates.
  Engine& peer(const std::string& name) {
    Engine& e = peers_.addEngine(name, registry_, content_, 3);
    installContent(e);
    net::NetSystem& net = net::installNet(e);
    EXPECT_TRUE(e.loadSceneNow("Yard"));
    net.setSendRate(10);
    net.setSendRateOnSerialize(10);
    peers_.joinRoom(e, name, "yard");
    return e;
  }

  bool runUntil(const std::function<bool()>& done) { return peers_.runUntil(done); }

  std::shared_ptr<TypeRegistry> registry_;
  std::filesystem::path content_;
  EnginePeers peers_;
};

TEST_F(RigidbodyPeers, TheCopyFollowsTheOwnersBodyAndComesToRestOnIt) {
  Engine& a = peer("a");
  Engine& b = peer("b");
  SceneObject* crate = netOf(a).instantiate("Test/Crate", Vec3(0, 1, 0), kQuatIdentity);
  ASSERT_NE(crate, nullptr);
  const uint32_t id = crate->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(runUntil([&] { return netOf(b).view(id) != nullptr; }));
  SceneObject& copy = netOf(b).view(id)->object();
  auto& copyReplica = *copy.getComponent<NetworkRigidbody>();
  EXPECT_DOUBLE_EQ(copyReplica.m_InterpolationBackTime, 0.15);
  EXPECT_DOUBLE_EQ(copyReplica.m_ExtrapolationLimit, 0.4);

  // The owner's physics moves it: along x, spinning about y.
  auto* body = crate->getComponent<physics::Rigidbody>();
  body->setVelocity(Vec3(4, 0, 0));
  body->setAngularVelocity(Vec3(0, 1, 0));
  float lastX = copy.transform().position().x;
  bool backwards = false;
  ASSERT_TRUE(runUntil([&] {
    const float x = copy.transform().position().x;
    backwards |= x < lastX - 1e-4f;
    lastX = x;
    return x > 3 && copyReplica.buffer().count() >= 5;
  })) << "copy at "
      << copy.transform().position().x << " with " << copyReplica.buffer().count() << " states";
  EXPECT_FALSE(backwards) << "states in order move the copy one way";
  EXPECT_GT(crate->transform().position().x, 3.0f);
  EXPECT_NEAR(copy.transform().position().y, 1.0f, 1e-4f);
  for (int i = 0; i + 1 < copyReplica.buffer().count(); ++i) {
    ASSERT_GT(copyReplica.buffer().at(i).timestamp, copyReplica.buffer().at(i + 1).timestamp) << i;
  }
  // What the copy holds is what the owner's body did.
  const world::RigidbodyState& newest = copyReplica.buffer().at(0);
  EXPECT_NEAR(newest.velocity.x, 4.0f, 1e-3f);
  EXPECT_NEAR(newest.angularVelocity.y, 1.0f, 1e-3f);
  EXPECT_NEAR(newest.pos.y, 1.0f, 1e-4f);

  // It stops at a pose of its own; the copy settles on exactly that pose.
  body->setVelocity(Vec3(0));
  body->setAngularVelocity(Vec3(0));
  crate->transform().setPositionAndRotation(Vec3(10, 2, -3), angleAxis(90, kVecUp));
  ASSERT_TRUE(runUntil([&] {
    return distance(copy.transform().position(), Vec3(10, 2, -3)) < 1e-4f &&
           angleBetween(copy.transform().rotation(), angleAxis(90, kVecUp)) < 0.01f;
  })) << "copy at "
      << copy.transform().position().x << ", " << copy.transform().position().y << ", "
      << copy.transform().position().z;

  EXPECT_EQ(crate->getComponent<NetworkRigidbody>()->buffer().count(), 0)
      << "the owner never reads its stream";
  EXPECT_EQ(b.log().countContaining("State inconsistent"), 0u);
  EXPECT_EQ(a.log().countContaining("State inconsistent"), 0u);
}

}  // namespace
}  // namespace quelmo::testing
