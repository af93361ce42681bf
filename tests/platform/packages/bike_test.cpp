// The motorbike: it stays up when ridden straight and through a gentle turn, leans into the turn,
// falls when struck, gets up again, and hands its rider to the shared world on key E.

#include <gtest/gtest.h>

#include "platform/physics/shape_colliders.h"
#include "tests/platform/packages/vehicle_fixture.h"

namespace quelmo::testing {
namespace {

// Counts the SpawnThirdPerson calls that reach the canvas object loadBike() puts in the scene.
// Registering the operation in reflect() makes it callable by name.
class SpawnLog : public Behaviour {
 public:
  static constexpr const char* kTypeName = "SpawnLog";
  static void reflect(TypeBuilder<SpawnLog>& t) { t.op("SpawnThirdPerson", &SpawnLog::SpawnThirdPerson); }
  int calls = 0;
  void SpawnThirdPerson() { ++calls; }
};

class BikeTest : public VehicleFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // Must come before loadBike(), whose scene text names this type.
  BikeTest() { registry->add<SpawnLog>(); }
  void loadBike(const std::string& tmpl) {
    load("[" + kFlatGround + "," + placed("Bike", tmpl, Vec3(0, 0.3f, -2000)) +
         R"(, {"name": "DVMCanvas Vantro", "components": [{"type": "SpawnLog"}]}])");
  }
  // The cosine of the tilt from vertical: 1 is upright and 0 is flat on its side. The 0.98 used
  // below allows about 11 degrees, 0.5 allows 60.
  float upright() const { return dot(obj("Bike").transform().up(), kVecUp); }
};

TEST_P(BikeTest, StaysUpStraightAndInAGentleTurnLeaningIntoIt) {
  loadBike(GetParam());
  auto& b = bike();
  seconds(2);
  EXPECT_GT(upright(), 0.99f) << "a parked bike stands";
  b.activeControl = true;
  pedals(1, 0);
  until([&] { return b.speedKmh() > 60; }, 20);
  pedals(0.4f, 0);
  seconds(3);
  EXPECT_GT(upright(), 0.98f);
  EXPECT_FALSE(b.fallen);
  pedals(0.4f, 0, 0.35f);  // a gentle right-hander
  // The worst tilt over all 300 steps is kept, so a bike that dips and recovers is caught as well.
  float lowest = 1;
  for (int i = 0; i < 300; ++i) {
    engine->step();
    lowest = std::min(lowest, upright());
  }
  EXPECT_FALSE(b.fallen);
  EXPECT_GT(lowest, 0.5f) << "never on its side";
  EXPECT_GT(b.lean(), 0.08f) << "leans into the turn";
  EXPECT_LT(b.lean(), 0.8f);
  // A positive rate about the up axis is a right turn here, matching the positive steering value
  // of 0.35.
  EXPECT_GT(dot(body("Bike").angularVelocity(), kVecUp), 0.05f) << "and turns right";
  pedals(0, 1, 0);
  until([&] { return std::abs(b.speed()) < 0.3f; }, 20);
  seconds(2);
  EXPECT_GT(upright(), 0.97f) << "stopped, it is held up";
  EXPECT_FALSE(b.fallen);
}

TEST_P(BikeTest, FallsWhenStruckAndIsStoodUpAfterItStops) {
  loadBike(GetParam());
  auto& b = bike();
  b.activeControl = true;
  seconds(1);
  pedals(0.5f, 0);
  seconds(3);
  // A car-sized block thrown at its side.
  SceneObject& block = engine->createObject("Block");
  block.transform().setPosition(obj("Bike").transform().position() + Vec3(-3, 0.8f, 0));
  auto* rb = block.addComponent<physics::Rigidbody>();
  rb->mass = 1200;
  block.addComponent<physics::BoxCollider>()->size = Vec3(1.8f, 1.4f, 4);
  engine->step();
  // The bike's own velocity is added so that the block keeps level with the moving bike while it
  // closes in from the side at 15.
  rb->setVelocity(Vec3(15, 0, 0) + body("Bike").velocity());
  pedals(0, 0);
  ASSERT_GT(until([&] { return b.fallen; }, 3), 0) << "the blow knocks it over";
  seconds(2);
  EXPECT_LT(upright(), 0.6f) << "it lies on its side";
  ASSERT_GT(until([&] { return !b.fallen; }, 12), 0) << "stood up again";
  seconds(1);
  EXPECT_GT(upright(), 0.95f);
}

TEST_P(BikeTest, KeyEOnTheActiveBikeCallsSpawnThirdPerson) {
  loadBike(GetParam());
  auto& log = componentOf<SpawnLog>(*engine, "DVMCanvas Vantro");
  // Press and release each get their own step, so the engine sees both and the next call counts as
  // a new press.
  auto press = [&] {
    input().queueKey("E", true);
    engine->step();
    input().queueKey("E", false);
    engine->step();
  };
  press();
  EXPECT_EQ(log.calls, 0) << "an inactive bike reads no keys";
  bike().activeControl = true;
  press();
  EXPECT_EQ(log.calls, 1);
  ui::Gui::setChatOpen(true);
  press();
  EXPECT_EQ(log.calls, 1) << "not while the chat is open";
}

TEST_P(BikeTest, OnlyTheActiveBikeReadsThePedals) {
  loadBike(GetParam());
  // The pedal is held from here on and never set again. The bike must ignore it at first and
  // respond once activeControl is on, which leaves the flag as the only difference.
  pedals(1, 0);
  seconds(2);
  EXPECT_LT(std::abs(bike().speed()), 0.2f);
  bike().activeControl = true;
  seconds(2);
  EXPECT_GT(bike().speed(), 4.0f);
}

// Every TEST_P above runs once for each of these template names, which GetParam() returns.
INSTANTIATE_TEST_SUITE_P(Bikes, BikeTest, ::testing::Values("MotorbikePolice", "MotobikeSport"));

}  // namespace
}  // namespace quelmo::testing
