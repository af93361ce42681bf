// The car controller on the shipped templates: suspension, driving, the flags the shared world relies
// on (controllable, driver out with its gates, the repair request) and the preference it writes.

#include <gtest/gtest.h>

#include "platform/render/mesh_renderer.h"
#include "platform/storage/storage_system.h"
#include "tests/platform/packages/vehicle_fixture.h"

namespace quelmo::testing {
namespace {

using packages::CarController;

// Records the named messages the car sends to the shared world.
class WorldLog : public Behaviour {
 public:
  static constexpr const char* kTypeName = "WorldLog";
  static void reflect(TypeBuilder<WorldLog>& t) {
    t.op("SpawnThirdPerson", &WorldLog::SpawnThirdPerson);
    t.op("DeleteThirdPerson", &WorldLog::DeleteThirdPerson);
    t.op("DriverExit", &WorldLog::DriverExit);
    t.op("DriverIn", &WorldLog::DriverIn);
  }
  static std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
  }
  void SpawnThirdPerson() { calls().push_back(object().name() + ".SpawnThirdPerson"); }
  void DeleteThirdPerson() { calls().push_back(object().name() + ".DeleteThirdPerson"); }
  void DriverExit() { calls().push_back(object().name() + ".DriverExit"); }
  void DriverIn() { calls().push_back(object().name() + ".DriverIn"); }
};

class CarTest : public VehicleFixture {
 protected:
  CarTest() {
    registry->add<WorldLog>();
    WorldLog::calls().clear();
  }
  Engine& loadCar(const std::string& tmpl = "CarHatchback", const std::string& extra = "") {
    Engine& e = load("[" + kFlatGround + "," + placed("Car", tmpl, Vec3(0, 0.3f, 0)) + extra + "]");
    return e;
  }
};

TEST_F(CarTest, SuspensionSettlesWithEveryWheelOnTheGround) {
  loadCar();
  seconds(3);
  auto& c = car();
  ASSERT_EQ(c.wheelCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto& w = c.wheelState(i);
    EXPECT_TRUE(w.contact) << i;
    EXPECT_GT(w.compression, 0.05f) << i;
    EXPECT_LT(w.compression, 0.9f) << i;
  }
  // At rest: it no longer moves, and sits close to where the template puts it over its wheels.
  Vec3 before = obj("Car").transform().position();
  seconds(1);
  EXPECT_LT(distance(obj("Car").transform().position(), before), 0.003f);
  EXPECT_NEAR(obj("Car").transform().position().y, 0.0f, 0.05f);
}

TEST_F(CarTest, OnlyAControllableCarReadsInput) {
  loadCar();
  seconds(1);
  pedals(1, 0);
  seconds(2);
  EXPECT_LT(car().speed(), 0.2f) << "a car nobody controls stays on its brakes";
  car().canControl = true;
  seconds(2);
  EXPECT_GT(car().speed(), 5.0f);
}

TEST_F(CarTest, WritesNotPassWhenCreated) {
  loadCar();
  EXPECT_EQ(preferencesOf(*engine).getString("State"), "notpass");
}

}  // namespace
}  // namespace quelmo::testing

namespace quelmo::testing {
namespace {

class DriverOutTest : public CarTest {
 protected:
  void SetUp() override {
    loadCar("CarHatchback", R"(, {"name": "DVMCanvas Vantro", "components": [{"type": "WorldLog"}]})");
    obj("Car").addComponent<WorldLog>();
    car().canControl = true;
    steps(2);
  }
  void pressE() const {
    input().queueKey("E", true);
    engine->step();
    input().queueKey("E", false);
    engine->step();
  }
};

TEST_F(DriverOutTest, KeyEGetsOutAndBackInThroughTheSharedWorld) {
  EXPECT_FALSE(car().driverOut);
  pressE();
  EXPECT_TRUE(car().driverOut);
  EXPECT_FALSE(car().canControl);
  EXPECT_EQ(obj("Car").tag(), "stopped");
  pressE();
  EXPECT_FALSE(car().driverOut);
  EXPECT_TRUE(car().canControl);
  EXPECT_EQ(obj("Car").tag(), "Player");
  EXPECT_EQ(WorldLog::calls(),
            (std::vector<std::string>{"DVMCanvas Vantro.SpawnThirdPerson", "Car.DriverExit",
                                      "DVMCanvas Vantro.DeleteThirdPerson", "Car.DriverIn"}));
}

TEST_F(DriverOutTest, TheKeyIsIgnoredWhileTheChatIsOpenOrTheRiderIsAPassenger) {
  ui::Gui::setChatOpen(true);
  pressE();
  EXPECT_FALSE(car().driverOut);
  ui::Gui::setChatOpen(false);
  preferencesOf(*engine).setString("State", "passenger");
  pressE();
  EXPECT_FALSE(car().driverOut);
  car().MobileExit();
  EXPECT_FALSE(car().driverOut) << "a passenger cannot get out with the touch button either";
  preferencesOf(*engine).setString("State", "notpass");
  pressE();
  EXPECT_TRUE(car().driverOut);
  EXPECT_TRUE(WorldLog::calls().size() == 2);
}

TEST_F(DriverOutTest, TheMobileExitToggleSkipsTheKeyAndTheChatFlag) {
  ui::Gui::setChatOpen(true);
  engine->callOperationOn(obj("Car"), "MobileExit");
  EXPECT_TRUE(car().driverOut);
  EXPECT_EQ(obj("Car").tag(), "stopped");
  engine->callOperationOn(obj("Car"), "MobileExit");
  EXPECT_FALSE(car().driverOut);
}

TEST_F(DriverOutTest, AnotherPlayersCarIgnoresTheKey) {
  car().canControl = false;
  pressE();
  EXPECT_FALSE(car().driverOut);
  EXPECT_TRUE(WorldLog::calls().empty());
}

}  // namespace
}  // namespace quelmo::testing

namespace quelmo::testing {
namespace {

// A ramp of 15 degrees (about 27 %) whose surface passes through the origin, rising towards +z.
const std::string kSlope =
    R"({"name": "Slope", "rotation": [-15, 0, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [30, 1, 80], "center": [0, -0.5, 0]}}]})";

TEST_F(CarTest, HandbrakeHoldsACarOnASlopeAndItRollsWithout) {
  // Parked (no driver): the handbrake is on.
  load("[" + kFlatGround + "," + kSlope + "," + placed("Car", "CarHatchback", Vec3(0, 0.5f, 0)) + "]");
  auto& o = obj("Car");
  o.transform().setRotation(eulerToQuat(Vec3(-15, 0, 0)));
  seconds(2);
  Vec3 parked = o.transform().position();
  seconds(4);
  EXPECT_LT(distance(o.transform().position(), parked), 0.05f) << "creeps on the handbrake";
  // Driver in, handbrake off, no pedals: it rolls back down.
  car().canControl = true;
  pedals(0, 0);
  seconds(3);
  EXPECT_LT(o.transform().position().z, parked.z - 1.0f);
}

TEST_F(CarTest, NoWheelFallsThroughTheGroundAt200) {
  load("[" + kFlatGround + "," + placed("Car", "CarSports", Vec3(0, 0.3f, -5000)) + "]");
  auto& c = car();
  c.canControl = true;
  seconds(1);
  pedals(1, 0);
  ASSERT_GT(until([&] { return c.speedKmh() >= 200; }, 40), 0) << "never reached 200 km/h";
  for (int i = 0; i < 250; ++i) {  // 5 s flat out above 200 km/h
    engine->step();
    for (int w = 0; w < c.wheelCount(); ++w) {
      const auto& s = c.wheelState(w);
      ASSERT_TRUE(s.contact) << "wheel " << w << " at " << c.speedKmh() << " km/h";
      ASSERT_GT(s.contactPoint.y, -0.01f);
      ASSERT_LT(s.compression, 0.95f);
    }
    ASSERT_GT(obj("Car").transform().position().y, -0.1f);
  }
}

TEST_F(CarTest, HardCrashesDamageAndWeakenTheCarAndTheRepairRestoresIt) {
  const std::string wall = R"({"name": "Wall", "position": [0, 1.5, 40], "components": [
      {"type": "BoxCollider", "fields": {"size": [20, 3, 1]}}]})";
  loadCar("CarHatchback", "," + wall);
  auto& c = car();
  auto& o = obj("Car");
  auto* part = o.findChild("Body/Lower");
  ASSERT_TRUE(part);
  const Color fresh = part->getComponent<MeshRenderer>()->materials[0].color;
  c.canControl = true;
  pedals(1, 0);
  until([&] { return c.damage > 0; }, 15);
  pedals(0, 0);
  seconds(2);
  EXPECT_GT(c.damage, 0.05f);
  const Color dented = part->getComponent<MeshRenderer>()->materials[0].color;
  EXPECT_LT(dented.r + dented.g + dented.b, fresh.r + fresh.g + fresh.b) << "damage darkens the body";

  // A wreck pulls less than the same car repaired.
  c.damage = 0.9f;
  auto launch = [&](float& reached) {
    o.transform().setPositionAndRotation(Vec3(0, 0.3f, 0), angleAxis(180, kVecUp));  // away from the wall
    body("Car").setVelocity(kVecZero);
    body("Car").setAngularVelocity(kVecZero);
    seconds(1);
    pedals(1, 0);
    seconds(8);
    reached = c.speed();
    pedals(0, 1);
    seconds(3);
    pedals(0, 0);
  };
  float damagedSpeed = 0, repairedSpeed = 0;
  launch(damagedSpeed);
  c.repairNow = true;
  steps(1);
  EXPECT_FALSE(c.repairNow) << "the request is taken";
  EXPECT_EQ(c.damage, 0.0f);
  EXPECT_EQ(part->getComponent<MeshRenderer>()->materials[0].color, fresh);
  launch(repairedSpeed);
  EXPECT_GT(repairedSpeed, damagedSpeed * 1.05f);
}

TEST_F(CarTest, RepairPutsAnOverturnedCarBackOnItsWheels) {
  loadCar();
  auto& o = obj("Car");
  o.transform().setPositionAndRotation(Vec3(0, 2, 0), eulerToQuat(Vec3(0, 30, 180)));
  seconds(3);
  EXPECT_LT(dot(o.transform().up(), kVecUp), 0.0f) << "lies on its roof";
  engine->callOperationOn(o, "Repair");
  seconds(3);
  EXPECT_GT(dot(o.transform().up(), kVecUp), 0.99f);
  EXPECT_NEAR(quatToEuler(o.transform().rotation()).y, 30.0f, 2.0f) << "keeps its heading";
  for (int w = 0; w < car().wheelCount(); ++w) EXPECT_TRUE(car().wheelState(w).contact);
}

TEST_F(CarTest, StandingOnTheBrakeSelectsReverseAndTheThrottleForwardAgain) {
  loadCar();
  auto& c = car();
  c.canControl = true;
  seconds(1);
  pedals(0, 1);
  seconds(3);
  EXPECT_EQ(c.gear(), -1);
  EXPECT_LT(c.speed(), -2.0f);
  pedals(1, 0);
  seconds(4);
  EXPECT_GT(c.gear(), 0);
  EXPECT_GT(c.speed(), 2.0f);
}

TEST_F(CarTest, SteeringLockShrinksWithSpeed) {
  loadCar();
  auto& c = car();
  c.canControl = true;
  seconds(1);
  pedals(0.3f, 0, 1);
  seconds(1.5);
  const float slow = c.steerAngle();
  pedals(1, 0, 0);
  until([&] { return c.speedKmh() > 120; }, 30);
  pedals(1, 0, 1);
  seconds(1);
  EXPECT_GT(slow, 0.4f);
  EXPECT_LT(c.steerAngle(), slow * 0.35f);
}

}  // namespace
}  // namespace quelmo::testing
