// Two peers and the real room service on loopback, driven from the test's thread: the owner flies the
// networked helicopter, the other peer's copy is tagged "remote", kinematic, follows the stream and its
// rotors spin.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "helicopter/KXCamerasControl.h"
#include "helicopter/KXHeliDamageControl.h"
#include "helicopter/KXRotate.h"
#include "helicopter/NewSmoothFollow.h"
#include "platform/net/net_system.h"
#include "platform/render/camera_component.h"
#include "platform/render/render_system.h"
#include "platform/ui/text.h"
#include "tests/helicopter/heli_fixture.h"
#include "tests/platform/net/engine_peers.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXCamerasControl;
using TarnHeliproject::KXHelicopterScript;
using TarnHeliproject::KXRotate;
using TarnHeliproject::NewSmoothFollow;

class TwoPeerTest : public HeliFixture {
 protected:
  TwoPeerTest() {
    writeFile(dir / "build.json", R"({"scenes": ["Arena"]})");
    writeFile(dir / "scenes" / "Arena.json", "{\"objects\": [" + kGround + "," + kFollowCamera + "]}");
  }

  Engine& addPeer(const std::string& name) {
    Engine& e = peers_.addEngine(name, registry, dir);
    installContent(e);
    physics::installPhysics(e);
    audio::installAudio(e);
    net::installNet(e);
    std::vector<std::string> problems;
    inputOf(e).loadAxes(dir / "input.json", problems);
    EXPECT_TRUE(e.loadSceneNow("Arena"));
    peers_.joinRoom(e, name, "heli");
    return e;
  }

  void round() { peers_.round(); }
  bool runUntil(const std::function<bool()>& done) { return peers_.runUntil(done, std::chrono::seconds(10)); }
  static NewSmoothFollow& followOf(Engine& e) {
    SceneObject* camera = e.find("SharedCameraFollow");
    if (!camera) throw std::runtime_error("a peer without a follow camera");
    return *camera->getComponent<NewSmoothFollow>();
  }
  static KXHelicopterScript* heliIn(Engine& e) {
    auto all = e.findObjectsOfType<KXHelicopterScript>();
    return all.empty() ? nullptr : all.front();
  }

  EnginePeers peers_;
};

TEST_F(TwoPeerTest, TheOwnerFliesAndTheOtherPeersCopyIsAKinematicRemoteThatFollowsWithSpinningRotors) {
  Engine& owner = addPeer("Pilot");
  Engine& other = addPeer("Watcher");
  SceneObject* mine =
      net::netOf(owner).instantiate("VantroVehicles/KXHelicopterReal", {0, 0, 0}, kQuatIdentity);
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(runUntil([&] { return heliIn(other) != nullptr; })) << "the copy never arrived";
  KXHelicopterScript& pilot = *heliIn(owner);
  KXHelicopterScript& copy = *heliIn(other);

  EXPECT_TRUE(pilot.isMine());
  EXPECT_TRUE(pilot.controlledByInput);
  EXPECT_EQ(mine->tag(), "Player");
  EXPECT_FALSE(mine->getComponent<physics::Rigidbody>()->isKinematic);

  SceneObject& copyObject = copy.object();
  EXPECT_FALSE(copy.isMine());
  EXPECT_FALSE(copy.controlledByInput) << "the spawn manager must never take it for the local player's";
  EXPECT_EQ(copyObject.tag(), "remote");
  auto& copyBody = *copyObject.getComponent<physics::Rigidbody>();
  EXPECT_TRUE(copyBody.isKinematic);
  EXPECT_FALSE(copyBody.useGravity);
  EXPECT_FALSE(copyObject.getComponent<TarnHeliproject::KXHeliDamageControl>()->enabled());
  EXPECT_TRUE(copyObject.findChild("RotorTemplate")->getComponent<KXRotate>()->enabled());
  EXPECT_TRUE(copyObject.findChild("tail_Rotor")->getComponent<KXRotate>()->enabled());
  // Only the owner's helicopter drives its peer's cameras: the copy's camera switcher is off, so the
  // watcher's follow camera is not pulled onto someone else's helicopter.
  EXPECT_FALSE(copyObject.getComponent<KXCamerasControl>()->enabled());
  round();
  EXPECT_EQ(followOf(owner).target.get(), mine);
  EXPECT_FALSE(followOf(other).target) << "the watcher's camera stays its own";

  // The owner takes off: its rotor at full speed, the collective held up.
  ASSERT_TRUE(runUntil([&] { return pilot.enabled(); }))
      << "Costyl switches the flight behaviour on after 1 s";
  pilot.rotor_Velocity = 1;
  inputOf(owner).queueKey("W", true);
  ASSERT_TRUE(runUntil([&] { return mine->transform().position().y > 3; })) << "the owner never climbed";
  ASSERT_TRUE(runUntil([&] { return copyObject.transform().position().y > 2.5f; }))
      << "the copy did not follow";
  // Five frames turn the spinner by 5 x 2000 / 60 degrees, never a whole number of turns.
  const Quat rotorBefore = copyObject.findChild("RotorTemplate")->transform().localRotation();
  for (int i = 0; i < 5; ++i) round();
  EXPECT_NE(copyObject.findChild("RotorTemplate")->transform().localRotation(), rotorBefore) << "rotors spin";
  EXPECT_FLOAT_EQ(copy.rotor_Velocity, 0) << "no flight model on a copy";
  EXPECT_TRUE(copyBody.isKinematic);
  EXPECT_EQ(copyObject.tag(), "remote") << "Costyl keeps the copy's tag";

  // The key C on the watcher's peer cycles no camera of the copy.
  inputOf(other).queueKey("C", true);
  round();
  round();
  EXPECT_EQ(copyObject.getComponent<KXCamerasControl>()->currentCamera, 0);
  EXPECT_FALSE(copyObject.findChild("AimCamera")->activeSelf());
  inputOf(other).queueKey("C", false);

  // Once the owner hovers, the copy closes the gap.
  inputOf(owner).queueKey("W", false);
  pilot.rotor_Velocity = pilot.currentHoverSpeed();
  ASSERT_TRUE(runUntil([&] {
    return glm::distance(copyObject.transform().position(), mine->transform().position()) < 0.5f;
  })) << "copy at "
      << copyObject.transform().position().y << ", owner at " << mine->transform().position().y;
  for (auto* e : {&owner, &other})
    for (const auto& entry : e->log().entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
}

// A spawned helicopter shows its under-view inset on no peer until its pilot presses H: not while its
// look-ups wait (about 2 s in the shared world), not on a copy ever.
TEST_F(TwoPeerTest, TheUnderViewDrawsOnlyAfterThePilotsH) {
  Engine& owner = addPeer("Pilot");
  Engine& other = addPeer("Watcher");
  SceneObject* mine =
      net::netOf(owner).instantiate("VantroVehicles/KXHelicopterReal", {0, 0, 0}, kQuatIdentity);
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(runUntil([&] { return heliIn(other) != nullptr; }));
  SceneObject& copyObject = heliIn(other)->object();
  auto draws = [](SceneObject& heli) {
    SceneObject* below = heli.findChild("Camera_below");
    if (!below) throw std::runtime_error("a helicopter without its under-view camera");
    auto* camera = below->getComponent<Camera>();
    return below->activeInHierarchy() && camera && camera->enabled();
  };
  KXHelicopterScript& pilot = *heliIn(owner);
  KXHelicopterScript& copy = *heliIn(other);
  int rounds = 0;
  ASSERT_TRUE(runUntil([&] {
    ++rounds;
    EXPECT_FALSE(draws(*mine)) << "the owner's, round " << rounds;
    EXPECT_FALSE(draws(copyObject)) << "the copy's, round " << rounds;
    return pilot.cameraUnderView && copy.cameraUnderView;
  })) << "the look-ups never ran";
  EXPECT_GT(rounds, 30) << "the look-ups wait in the shared world";

  inputOf(owner).queueKey("H", true);
  round();
  EXPECT_TRUE(pilot.showCameraUnderView);
  EXPECT_TRUE(draws(*mine));
  EXPECT_FALSE(draws(copyObject));
  inputOf(owner).queueKey("H", false);
  round();
  inputOf(owner).queueKey("H", true);
  round();
  EXPECT_FALSE(draws(*mine)) << "a second H hides it";
}

// The networked helicopter carries the avatars' name tag: every peer shows the owner's name over the
// copy, where its camera sees the tag's point; the owner sees no tag over its own.
TEST_F(TwoPeerTest, TheHelicopterCarriesItsOwnersNameTag) {
  Engine& owner = addPeer("Pilot");
  Engine& other = addPeer("Watcher");
  for (Engine* e : {&owner, &other}) render::installRender(*e, true);
  ASSERT_NE(net::netOf(owner).instantiate("VantroVehicles/KXHelicopterReal", {0, 0, 0}, kQuatIdentity),
            nullptr);
  ASSERT_TRUE(runUntil([&] { return heliIn(other) && heliIn(other)->object().name() == "Pilot"; }))
      << "the copy never took its owner's name";
  SceneObject& copy = heliIn(other)->object();
  SceneObject& mine = heliIn(owner)->object();
  EXPECT_EQ(mine.name(), "Pilot");
  for (int i = 0; i < 3; ++i) round();
  SceneObject& tag = *copy.findChild("NameTag");
  SceneObject& plate = *tag.findChild("Plate");
  EXPECT_EQ(plate.findChild("Name")->getComponent<ui::Text>()->text, "Pilot");
  EXPECT_EQ(plate.findChild("Shadow")->getComponent<ui::Text>()->text, "Pilot");
  ASSERT_TRUE(plate.activeInHierarchy()) << "the watcher's camera looks at the helicopter";
  const Vec3 seen = RenderSystem::of(other)->mainCamera()->worldToScreenPoint(tag.transform().position());
  EXPECT_NEAR(plate.transform().position().x, seen.x, 0.01f);
  EXPECT_NEAR(plate.transform().position().y, seen.y, 0.01f);
  EXPECT_EQ(plate.transform().rotation(), kQuatIdentity) << "upright on the screen";
  EXPECT_FALSE(mine.findChild("NameTag")->activeSelf()) << "no tag over one's own helicopter";
  // Turned away from it, the watcher's camera shows no tag.
  SceneObject& camera = *other.find("SharedCameraFollow");
  camera.transform().setRotation(angleAxis(180, kVecUp) * camera.transform().rotation());
  round();
  EXPECT_FALSE(plate.activeInHierarchy());
}

// A wreck leaves every peer: the owner removes it through the room service 4.5 s after the crash, so
// no peer keeps a frozen copy of it.
TEST_F(TwoPeerTest, AWreckedHelicopterIsRemovedOnEveryPeer) {
  Engine& owner = addPeer("Pilot");
  Engine& other = addPeer("Watcher");
  // Dropped from 8 units it meets the ground at about 12 units a second, far above its limit.
  ASSERT_NE(net::netOf(owner).instantiate("VantroVehicles/KXHelicopterReal", {0, 8, 0}, kQuatIdentity),
            nullptr);
  ASSERT_TRUE(runUntil([&] { return heliIn(other) != nullptr; })) << "the copy never arrived";
  ASSERT_TRUE(runUntil([&] { return owner.log().countContaining("collision : ") > 0; })) << "no crash";
  const double crash = owner.time();
  while (owner.time() < crash + 4.3) {
    round();
    ASSERT_NE(heliIn(owner), nullptr) << "removed before 4.5 s, at " << owner.time() - crash;
    ASSERT_NE(heliIn(other), nullptr) << "the copy went before the owner's, at " << owner.time() - crash;
  }
  ASSERT_TRUE(runUntil([&] { return heliIn(owner) == nullptr; }));
  EXPECT_GE(owner.time(), crash + 4.5 - 1e-6);
  EXPECT_TRUE(runUntil([&] { return heliIn(other) == nullptr; })) << "the watcher keeps a copy of the wreck";
  for (auto* e : {&owner, &other})
    for (const auto& entry : e->log().entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
}

}  // namespace
}  // namespace quelmo::testing
