// The car controller on the shipped templates: suspension, driving, the flags the shared world relies
// on (controllable, driver out with its gates, the repair request) and the preference it writes.

#include <gtest/gtest.h>

#include "platform/storage/storage_system.h"
#include "tests/platform/packages/vehicle_fixture.h"

namespace quelmo::testing {
namespace {

using packages::CarController;

// Records the named messages the car sends to the shared world.
class WorldLog : public Behaviour {
 public:
  static constexpr const char* kTypeName = "WorldLog";
  // The names given here are the ones the messages are sent by; a message without an entry would
  // not be recorded.
  static void reflect(TypeBuilder<WorldLog>& t) {
    t.op("SpawnThirdPerson", &WorldLog::SpawnThirdPerson);
    t.op("DeleteThirdPerson", &WorldLog::DeleteThirdPerson);
    t.op("DriverExit", &WorldLog::DriverExit);
    t.op("DriverIn", &WorldLog::DriverIn);
  }
  // One list for all instances, so messages to the canvas and to the car are kept in the order
  // they arrived. It outlives a test, which is why CarTest clears it for each one.
  static std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
  }
  // The receiving object's name goes in front, to tell the two receivers apart in the shared list.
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
  // The extra text is pasted straight after the car's JSON, so it must start with a comma when it
  // is not empty.
  Engine& loadCar(const std::string& tmpl = "CarHatchback", const std::string& extra = "") {
    Engine& e = load("[" + kFlatGround + "," + placed("Car", tmpl, Vec3(0, 0.3f, 0)) + extra + "]");
    return e;
  }
};

TEST_F(CarTest, SuspensionSettlesWithEveryWheelOnTheGround) {
  loadCar();
  seconds(3);
  auto& c = car();
  // Fatal on a mismatch, because the loop below indexes wheels 0 to 3.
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
  // The car is placed at a height of 0.3, so it must have dropped to within 0.05 of zero.
  EXPECT_NEAR(obj("Car").transform().position().y, 0.0f, 0.05f);
}

TEST_F(CarTest, OnlyAControllableCarReadsInput) {
  loadCar();
  seconds(1);
  // The throttle stays down for the whole test. The car moves only after canControl is set, though
  // the input has not changed.
  pedals(1, 0);
  seconds(2);
  EXPECT_LT(car().speed(), 0.2f) << "a car nobody controls stays on its brakes";
  car().canControl = true;
  seconds(2);
  EXPECT_GT(car().speed(), 5.0f);
}

TEST_F(CarTest, WritesNotPassWhenCreated) {
  loadCar();
  // With "passenger" in this key instead, DriverOutTest shows that the driver cannot get out.
  EXPECT_EQ(preferencesOf(*engine).getString("State"), "notpass");
}

}  // namespace
}  // namespace quelmo::testing

namespace quelmo::testing {
namespace {

// Both the canvas and the car carry a WorldLog, so one exit or one entry adds two records.
class DriverOutTest : public CarTest {
 protected:
  void SetUp() override {
    loadCar("CarHatchback", R"(, {"name": "DVMCanvas Vantro", "components": [{"type": "WorldLog"}]})");
    obj("Car").addComponent<WorldLog>();
    car().canControl = true;
    steps(2);
  }
  // Key down and key up fall in separate steps, so each call is one full press.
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
  // The canvas is told before the car in both directions. Comparing the whole list also proves
  // that each press sent its pair just once.
  EXPECT_EQ(WorldLog::calls(),
            (std::vector<std::string>{"DVMCanvas Vantro.SpawnThirdPerson", "Car.DriverExit",
                                      "DVMCanvas Vantro.DeleteThirdPerson", "Car.DriverIn"}));
}

TEST_F(DriverOutTest, TheKeyIsIgnoredWhileTheChatIsOpenOrTheRiderIsAPassenger) {
  ui::Gui::setChatOpen(true);
  pressE();
  EXPECT_FALSE(car().driverOut);
  ui::Gui::setChatOpen(false);
  // This value blocks both ways out, the key and MobileExit(), until it is set back.
  preferencesOf(*engine).setString("State", "passenger");
  pressE();
  EXPECT_FALSE(car().driverOut);
  car().MobileExit();
  EXPECT_FALSE(car().driverOut) << "a passenger cannot get out with the touch button either";
  preferencesOf(*engine).setString("State", "notpass");
  pressE();
  EXPECT_TRUE(car().driverOut);
  // Only the last press got through, leaving SpawnThirdPerson and DriverExit. The blocked attempts
  // must add nothing.
  EXPECT_TRUE(WorldLog::calls().size() == 2);
}

TEST_F(DriverOutTest, TheMobileExitToggleSkipsTheKeyAndTheChatFlag) {
  ui::Gui::setChatOpen(true);
  // The result is checked with no step in between: the call takes effect at once, and calling it
  // again puts the driver back in.
  engine->callOperationOn(obj("Car"), "MobileExit");
  EXPECT_TRUE(car().driverOut);
  EXPECT_EQ(obj("Car").tag(), "stopped");
  engine->callOperationOn(obj("Car"), "MobileExit");
  EXPECT_FALSE(car().driverOut);
}

TEST_F(DriverOutTest, AnotherPlayersCarIgnoresTheKey) {
  // canControl is also off after the player's own exit, yet there the key still works. What
  // differs here is that driverOut is false as well, so the car belongs to someone else.
  car().canControl = false;
  pressE();
  EXPECT_FALSE(car().driverOut);
  EXPECT_TRUE(WorldLog::calls().empty());
}

}  // namespace
}  // namespace quelmo::testing
