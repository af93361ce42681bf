// The spawn manager of the shipped "demo scene2": what each spawn operation switches and removes, the
// car routine's wait, where avatars appear, getting out and back in, the handling preset, the passenger
// kick and its button, and the ways out of the world. Real room service on loopback; one or two peers.

#include <set>

#include "platform/packages/car_camera.h"
#include "platform/packages/handling.h"
#include "platform/packages/mouse_look.h"
#include "platform/ui/button.h"
#include "weapons/KXHeliMissileLauncer.h"
#include "tests/world/world_room.h"
#include "world/testselector.h"

namespace quelmo::testing {
namespace {

using net::netOf;
using packages::BikeController;
using packages::CarController;

class SpawnManagerTest : public WorldRoom {
 protected:
  // One avatar of every kind owned by `e`, plus a car of its own left standing ("stopped").
  void ownOneOfEach(Engine& e) {
    auto& net = netOf(e);
    SceneObject* car = net.instantiate("VantroVehicles/CarSports", Vec3(20, 1, 0), kQuatIdentity);
    ASSERT_NE(car, nullptr);
    car->getComponent<CarController>()->canControl = true;
    SceneObject* stopped = net.instantiate("VantroVehicles/CarVan", Vec3(30, 1, 0), kQuatIdentity);
    ASSERT_NE(stopped, nullptr);
    stopped->setTag("stopped");
    ASSERT_NE(net.instantiate("VantroVehicles/MotorbikePolice", Vec3(40, 1, 0), kQuatIdentity), nullptr);
    manager(e).camera2->setActive(true);  // as Spawn8 does: the helicopter's follow camera is there
    ASSERT_NE(net.instantiate("VantroVehicles/KXHelicopterReal", Vec3(-24, 0.05f, -250), kQuatIdentity), nullptr);
    ASSERT_NE(net.instantiate("VantroVehicles/bandit", Vec3(50, 1, 0), kQuatIdentity), nullptr);
    round();
    round();
    ASSERT_EQ(avatarsIn(e, true), (AvatarCounts{2, 1, 1, 1}));
  }
  static bool active(Engine& e, const char* name) { return named(e, name).activeInHierarchy(); }
};

// Every spawn operation from a state where the player owns one of each kind: the cameras, the one help
// panel shown, whether the mouse-look preference is applied (it reads "cant": applied, the walking
// view's look goes off and its turn is reset), and what is left of the player's own avatars.
TEST_F(SpawnManagerTest, EachSpawnOperationSwitchesItsCamerasAndHelpAndRemovesWhatItReplaces) {
  struct Case {
    const char* op;
    bool camera1;
    const char* help;
    bool mouseLook;
    AvatarCounts ownAfter;  // at once (before the car routine's wait is over)
    bool stoppedCarStays;
  };
  const Case cases[] = {
      {"Spawn", true, "CarHelp", false, {0, 0, 0, 0}, false},
      {"Spawn2", true, "MotoHelp", false, {1, 1, 0, 0}, true},
      {"Spawn7", true, "MotoHelp", true, {1, 1, 0, 0}, true},
      {"Spawn8", false, "heliHelp", false, {1, 0, 1, 0}, true},
      // The cars stay (only losing control); the new walker replaces the old one. camera1 is also the
      // car camera rig (rcCamera), which walking hides.
      {"SpawnThirdPerson", false, "CarHelp", true, {2, 0, 0, 1}, true},
  };
  Engine& a = player("a");
  preferencesOf(a).setString("MouseLooks", "cant");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    netOf(a).destroyPlayerObjects();
    round();
    ownOneOfEach(a);
    SceneObject& view = *manager(a).MyCamera;
    view.getComponent<packages::MouseLook>()->setEnabled(true);
    const Quat turned = angleAxis(30, kVecUp);
    view.transform().setLocalRotation(turned);
    SceneObject* stopped = a.findWithTag("stopped");

    ASSERT_TRUE(a.callOperation(manager(a), c.op));
    round();
    round();
    EXPECT_EQ(active(a, "camera1"), c.camera1);
    EXPECT_EQ(active(a, "camera2"), std::string(c.op) == "Spawn8");
    for (const char* help : {"CarHelp", "MotoHelp", "heliHelp"})
      EXPECT_EQ(active(a, help), std::string(help) == c.help) << help;
    EXPECT_EQ(view.getComponent<packages::MouseLook>()->enabled(), !c.mouseLook);
    EXPECT_EQ(view.transform().localRotation() == kQuatIdentity, c.mouseLook);
    // The kinds left, counting the new avatar the operation made at once (all but the car).
    AvatarCounts expected = c.ownAfter;
    EXPECT_EQ(avatarsIn(a, true), expected);
    EXPECT_EQ(stopped != nullptr && a.findWithTag("stopped") == stopped, c.stoppedCarStays);
    for (auto* car : a.findObjectsOfType<CarController>()) EXPECT_FALSE(car->canControl) << car->object().name();
  }
  for (const auto& entry : a.log().entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
}

// Two car buttons within the routine's second give one car, the second one chosen; a later press
// replaces it. With no car of its own left to stand in for, the car appears 1 unit above the car camera.
TEST_F(SpawnManagerTest, TwoCarPressesWithinASecondGiveOneCarOfTheSecondChoiceAboveTheCarCamera) {
  Engine& a = player("a");
  DVM_VantroDemo& m = manager(a);
  m.Spawn3();
  EXPECT_EQ(m.once, 1);
  const double firstPress = a.time();
  runFor(0.5);
  m.Spawn5();
  EXPECT_EQ(m.once, 2);
  const Transform& camera = m.carCamera()->transform();
  const Vec3 cameraAt = camera.position();
  // The frame the car appears in, before it has started (and taken its owner's name) or moved.
  auto arrival = [&](SceneObject* before) {
    for (int i = 0; i < 200 && (!m.newVehicle || m.newVehicle.get() == before); ++i) round();
    return m.newVehicle.get();
  };
  SceneObject* car = arrival(nullptr);
  ASSERT_NE(car, nullptr);
  EXPECT_NEAR(a.time() - firstPress, 1.0, 0.02) << "a second after the first press";
  EXPECT_EQ(car->name(), "CarTaxi") << "index 5";
  EXPECT_EQ(car->transform().position(), cameraAt + kVecUp * 1.0f) << "1 unit above the car camera";
  EXPECT_EQ(m.once, 0);
  EXPECT_TRUE(car->getComponent<CarController>()->canControl);
  EXPECT_EQ(m.carCamera()->playerCar.get(), car);
  runFor(0.5);
  ASSERT_EQ(avatarsIn(a, true), (AvatarCounts{1, 0, 0, 0}));

  m.Spawn17();
  SceneObject* next = arrival(car);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->name(), "CarKart") << "index 15";
  runFor(0.1);
  ASSERT_EQ(avatarsIn(a, true), (AvatarCounts{1, 0, 0, 0}));
}

// Motorbikes stand exactly at the car camera; the helicopter at one of the first six helipads.
TEST_F(SpawnManagerTest, BikesAppearAtTheCarCameraAndTheHelicopterOnOneOfTheSixPads) {
  Engine& a = player("a");
  DVM_VantroDemo& m = manager(a);
  for (const char* op : {"Spawn2", "Spawn7"}) {
    SCOPED_TRACE(op);
    const Transform& camera = m.carCamera()->transform();
    const Vec3 pos = camera.position();
    const Quat rot = camera.rotation();
    ASSERT_TRUE(a.callOperation(m, op));
    SceneObject* bike = m.carCamera()->playerCar.get();
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(bike->getComponent<BikeController>(), nullptr);
    EXPECT_EQ(bike->transform().position(), pos);
    EXPECT_EQ(bike->transform().rotation(), rot);
    round();
    const auto bikes = m.ownBikes();
    ASSERT_EQ(bikes.size(), 1u) << "the new bike's own once it starts, the old one gone";
    EXPECT_EQ(bikes[0], bike);
  }
  std::set<int> pads;
  for (int i = 0; i < 12; ++i) {
    m.Spawn8();
    round();
    const auto helis = m.ownHelicopters();
    ASSERT_EQ(helis.size(), 1u);
    const Vec3 at = helis[0]->transform().position();
    int found = -1;
    for (size_t k = 0; k < m.heliPos.size(); ++k)
      if (distance(m.heliPos[k]->transform().position(), at) < 0.3f) found = static_cast<int>(k);
    EXPECT_GE(found, 0) << "not on a pad: " << at.x << ", " << at.y << ", " << at.z;
    EXPECT_LT(found, 6);
    pads.insert(found);
    EXPECT_EQ(m.secondCarCamera()->playerCar.get(), helis[0]);
  }
  EXPECT_GT(pads.size(), 2u) << "drawn among the pads";
}

// Getting out of the car (the touch exit, the same toggle as E) leaves it standing, "stopped" and
// without control, and a walker appears; getting back in destroys the walker. The next car spawn
// destroys the stopped car.
TEST_F(SpawnManagerTest, GettingOutLeavesTheCarStoppedAndGettingBackInRemovesTheWalker) {
  Engine& a = player("a", "woman");
  Engine& b = player("b");
  DVM_VantroDemo& m = manager(a);
  m.Spawn1();
  runFor(1.1);
  SceneObject& car = *m.newVehicle;
  const uint32_t carView = car.getComponent<net::NetworkView>()->id();
  m.SendCarExit();
  ASSERT_TRUE(m.chars);
  EXPECT_EQ(m.chars->name(), "GangWoman") << "the woman's template (renamed after its owner once it starts)";
  round();
  round();
  EXPECT_EQ(car.tag(), "stopped");
  EXPECT_FALSE(car.getComponent<CarController>()->canControl);
  EXPECT_FALSE(m.rcCamera->activeSelf());
  EXPECT_EQ(avatarsIn(a, true), (AvatarCounts{1, 0, 0, 1}));
  ASSERT_TRUE(runUntil([&] { return avatarsIn(b) == (AvatarCounts{1, 0, 0, 1}); })) << avatarsIn(b);

  m.SendCarExit();
  round();
  round();
  EXPECT_EQ(car.tag(), "Player");
  EXPECT_TRUE(car.getComponent<CarController>()->canControl);
  EXPECT_TRUE(m.rcCamera->activeSelf());
  EXPECT_EQ(m.carCamera()->playerCar.get(), &car);
  EXPECT_EQ(avatarsIn(a, true), (AvatarCounts{1, 0, 0, 0}));
  ASSERT_TRUE(runUntil([&] { return avatarsIn(b) == (AvatarCounts{1, 0, 0, 0}); })) << avatarsIn(b);

  m.SendCarExit();
  round();
  m.Spawn();
  round();
  EXPECT_EQ(copyOf(a, carView), nullptr) << "the stopped car goes with the next car spawn";
  runFor(1.1);
  EXPECT_EQ(avatarsIn(a, true), (AvatarCounts{1, 0, 0, 0}));
}

// The touch FIRE button: before any car and in a car (the cars carry no launcher) it does nothing and
// logs nothing; from a vehicle with a launcher it sends a heat-seeking missile on its way.
TEST_F(SpawnManagerTest, TheFireButtonFiresOnlyFromAVehicleWithALauncher) {
  Engine& a = player("a");
  DVM_VantroDemo& m = manager(a);
  ui::Button& fire = *named(a, "Fire").getComponent<ui::Button>();
  fire.press();
  round();
  m.Spawn1();
  runFor(1.1);
  ASSERT_TRUE(m.newVehicle);
  SceneObject& car = *m.newVehicle;
  fire.press();
  runFor(0.5);
  EXPECT_EQ(m.newVehicle.get(), &car);
  EXPECT_TRUE(car.getComponent<CarController>()->canControl) << "still driving";
  for (const auto& entry : a.log().entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.text;

  m.Spawn8();
  round();
  ASSERT_EQ(m.ownHelicopters().size(), 1u);
  SceneObject& heli = *m.ownHelicopters().front();
  auto& launcher = *heli.getComponent<TarnHeliproject::KXHeliMissileLauncer>();
  round();
  launcher.isLaucherActive = true;  // armed, as in flight
  m.newVehicle = Ref<SceneObject>(&heli);
  fire.press();
  EXPECT_TRUE(launcher.missileFired) << "a heat-seeking missile on its way";
}

// A gender other than "man" or "woman" leaves the player without a walker.
TEST_F(SpawnManagerTest, NoWalkerForAnUnknownGender) {
  Engine& a = player("a", "No Name");
  manager(a).SpawnThirdPerson();
  round();
  EXPECT_EQ(avatarsIn(a, true), (AvatarCounts{}));
  preferencesOf(a).remove("Sex");
  manager(a).SpawnThirdPerson();
  round();
  EXPECT_EQ(avatarsIn(a, true), (AvatarCounts{}));
  preferencesOf(a).setString("Sex", "man");
  manager(a).SpawnThirdPerson();
  round();
  EXPECT_EQ(avatarsIn(a, true), (AvatarCounts{0, 0, 0, 1}));
}

// The handling preset: 0..5 is applied and restarts the world; anything else changes nothing.
TEST_F(SpawnManagerTest, InitBehaviorAppliesPresetsZeroToFiveAndRestartsAndIgnoresOthers) {
  Engine& a = player("a");
  for (int index : {-1, 6, 42}) {
    manager(a).SelectBehavior(index);
    manager(a).InitBehavior();
    EXPECT_EQ(packages::globalHandlingPreset(a), 0) << index;
    EXPECT_FALSE(manager(a).rest) << index;
  }
  runFor(2.5);
  EXPECT_EQ(a.log().countContaining("Disconnected from Vantro"), 0u) << "no restart";
  EXPECT_TRUE(netOf(a).inRoom());

  manager(a).SelectBehavior(3);
  manager(a).InitBehavior();
  EXPECT_EQ(packages::globalHandlingPreset(a), 3);
  EXPECT_TRUE(manager(a).rest);
  ASSERT_TRUE(runUntil([&] { return !netOf(a).connected(); }));
  ASSERT_TRUE(runUntil([&] { return netOf(a).inRoom(); })) << "a fresh world joins a room again";
  EXPECT_EQ(a.sceneName(), "demo scene2");
  EXPECT_FALSE(manager(a).rest) << "a fresh spawn manager";
  EXPECT_EQ(a.log().countContaining("Loading complete"), 0u);
  runFor(3);
  EXPECT_EQ(a.sceneName(), "demo scene2") << "a restart does not end in the menu";
}

// QUIT leaves the room 2 s later, its avatars going with it, and loads "Menu".
TEST_F(SpawnManagerTest, QuitLeavesTheRoomAndLoadsTheMenu) {
  Engine& a = player("a");
  Engine& b = player("b");
  manager(b).Spawn8();
  ASSERT_TRUE(runUntil([&] { return avatarsIn(a).helicopters == 1; }));
  manager(b).Quit();
  runFor(1.9);
  EXPECT_TRUE(netOf(b).inRoom()) << "2 s before leaving";
  ASSERT_TRUE(runUntil([&] { return b.sceneName() == "Menu"; }));
  EXPECT_FALSE(netOf(b).connected());
  ASSERT_TRUE(runUntil([&] { return avatarsIn(a).helicopters == 0; })) << "its helicopter leaves the room";
  EXPECT_EQ(a.sceneName(), "demo scene2");
}

// A lost connection (the server dies) goes to "Menu" 2 s later, the room's traffic paused meanwhile.
TEST_F(SpawnManagerTest, ALostConnectionLeadsToTheMenu) {
  Engine& a = player("a");
  peers_.killServer();
  ASSERT_TRUE(runUntil([&] { return a.log().contains("Disconnected from Vantro"); }));
  EXPECT_TRUE(netOf(a).dispatchPaused());
  EXPECT_EQ(a.sceneName(), "demo scene2");
  ASSERT_TRUE(runUntil([&] { return a.sceneName() == "Menu"; }));
  EXPECT_TRUE(a.log().contains("Loading complete"));
  ASSERT_TRUE(peers_.restartServer());
}

TEST_F(SpawnManagerTest, ALostConnectionDuringARestartStaysInTheWorld) {
  Engine& a = player("a");
  manager(a).RestartScene();
  EXPECT_TRUE(manager(a).rest);
  peers_.killServer();
  ASSERT_TRUE(runUntil([&] { return a.log().contains("Disconnected from Vantro"); }));
  runFor(4);
  EXPECT_EQ(a.sceneName(), "demo scene2");
  EXPECT_EQ(a.log().countContaining("Loading complete"), 0u);
  ASSERT_TRUE(peers_.restartServer());
}

// The passenger kick runs on every peer: each puts its own walker beside each "passenger" car of its
// scene and writes "State" = "notpass". The kick button sends at most one kick a second.
TEST_F(SpawnManagerTest, ThePassengerKickRunsOnEveryPeerAndTheButtonLocksForASecond) {
  Engine& a = player("a");
  Engine& b = player("b", "woman");
  manager(a).Spawn1();
  runFor(3);  // the car has landed and stands
  const uint32_t carView = manager(a).newVehicle->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(runUntil([&] { return copyOf(b, carView) != nullptr; }));
  for (Engine* e : {&a, &b}) {
    copyOf(*e, carView)->setTag("passenger");
    preferencesOf(*e).setString("State", "passenger");
  }
  testselector& button = *a.find("DVMCanvas Vantro")->getComponent<testselector>();
  for (int i = 0; i < 3; ++i) {
    button.testSel();
    runFor(0.2);
  }
  EXPECT_EQ(button.once, 3);
  ASSERT_TRUE(runUntil([&] { return avatarsIn(a).walkers == 2 && avatarsIn(b).walkers == 2; }))
      << avatarsIn(a) << avatarsIn(b);
  runFor(0.5);
  EXPECT_EQ(avatarsIn(a).walkers, 2) << "one kick for three presses";
  EXPECT_EQ(a.log().countContaining("testselector"), 3u);
  for (Engine* e : {&a, &b}) {
    EXPECT_EQ(preferencesOf(*e).getString("State"), "notpass") << e->config().name;
    EXPECT_FALSE(manager(*e).rcCamera->activeSelf());
    EXPECT_EQ(avatarsIn(*e, true).walkers, 1) << "its own walker beside the car";
    const Vec3 beside = manager(*e).chars->transform().position();
    EXPECT_LT(distance(beside, copyOf(*e, carView)->transform().position()), 2.5f);
  }
  EXPECT_EQ(button.once, 0) << "unlocked a second after the first press";
  button.testSel();
  ASSERT_TRUE(runUntil([&] { return avatarsIn(a).walkers == 4 && avatarsIn(b).walkers == 4; }));
}

}  // namespace
}  // namespace quelmo::testing
