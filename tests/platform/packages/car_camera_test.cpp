// The car camera: behind and above its target, smoothed, and never inside a wall.

#include <gtest/gtest.h>

#include "tests/platform/packages/vehicle_fixture.h"

namespace quelmo::testing {
namespace {

class CarCameraTest : public VehicleFixture {
 protected:
  packages::CarCamera& camera() const { return componentOf<packages::CarCamera>(*engine, "Cam"); }
  // Whether a point lies inside any solid collider: a ray from far above down to it crosses an odd
  // number of faces is overkill; the camera's own sphere overlap is what counts.
  bool insideSomething(Vec3 p) const { return !physics::physicsOf(*engine).overlapSphere(p, 0.05f).empty(); }
};

const std::string kCam = R"({"name": "Cam", "position": [0, 5, -20], "components": [
    {"type": "Camera"}, {"type": "CarCamera", "fields": {"playerCar": {"ref": "Car"}}}]})";

TEST_F(CarCameraTest, SitsBehindAndAboveAndFollowsTheTurn) {
  load("[" + kFlatGround + "," + placed("Car", "CarHatchback", Vec3(0, 0.3f, 0), 90) + "," + kCam + "]");
  seconds(1);
  const Transform& cam = obj("Cam").transform();
  const Transform& car = obj("Car").transform();
  Vec3 rel = cam.position() - car.position();
  EXPECT_NEAR(dot(rel, car.forward()), -camera().distance, 0.3f) << "behind";
  EXPECT_NEAR(rel.y, camera().height, 0.3f) << "above";
  EXPECT_GT(dot(cam.forward(), car.forward()), 0.9f) << "looking the car's way";
  // Drive a circle: the camera swings round after the car, smoothly (no jump between frames).
  auto& c = componentOf<packages::CarController>(*engine, "Car");
  c.canControl = true;
  pedals(0.5f, 0, 1);
  Vec3 last = cam.position();
  float biggestStep = 0;
  for (int i = 0; i < 400; ++i) {
    engine->step();
    biggestStep = std::max(biggestStep, distance(cam.position(), last));
    last = cam.position();
  }
  EXPECT_LT(biggestStep, 0.6f);
  EXPECT_GT(dot(cam.forward(), car.forward()), 0.5f);
  EXPECT_LT(distance(cam.position(), car.position()), camera().distance + 4);
}

TEST_F(CarCameraTest, NeverEndsInsideAWall) {
  // A car backed up against walls from several sides: the wanted spot lies inside or behind them.
  struct Case {
    const char* name;
    std::string wall;
  };
  const Case cases[] = {
      {"wall right behind", R"({"name": "Wall", "position": [0, 2, -3], "components": [
          {"type": "BoxCollider", "fields": {"size": [30, 4, 1]}}]})"},
      {"thick block behind", R"({"name": "Wall", "position": [0, 3, -8], "components": [
          {"type": "BoxCollider", "fields": {"size": [30, 6, 8]}}]})"},
      {"low roof", R"({"name": "Wall", "position": [0, 2.6, -4], "components": [
          {"type": "BoxCollider", "fields": {"size": [30, 0.4, 12]}}]})"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    load("[" + kFlatGround + "," + k.wall + "," + placed("Car", "CarHatchback", Vec3(0, 0.3f, 0)) + "," +
         kCam + "]");
    for (int i = 0; i < 120; ++i) {
      engine->step();
      ASSERT_FALSE(insideSomething(obj("Cam").transform().position())) << "frame " << i;
    }
    EXPECT_GT(distance(camera().wantedPosition(), obj("Cam").transform().position()), 0.5f)
        << "the wall holds it short of its spot";
  }
}

TEST_F(CarCameraTest, SetPlayerCarSnapsToTheNewTargetAndDirectWritesFollowToo) {
  load("[" + kFlatGround + "," + placed("Car", "CarHatchback", Vec3(0, 0.3f, 0)) + "," +
       placed("Other", "CarVan", Vec3(80, 0.3f, 40), 180) + "," + kCam + "]");
  seconds(1);
  engine->callOperationOn(obj("Cam"), "SetPlayerCar", Value(Ref<SceneObject>(&obj("Other"))));
  engine->step();
  EXPECT_LT(distance(obj("Cam").transform().position(), obj("Other").transform().position()), 10);
  camera().playerCar = Ref<SceneObject>(&obj("Car"));
  engine->step();
  EXPECT_LT(distance(obj("Cam").transform().position(), obj("Car").transform().position()), 10);
}

}  // namespace
}  // namespace quelmo::testing
