// The car dashboard shows the vehicle that the active car camera follows, as the cameras are switched,
// their targets changed, and cameras and cars come and go.

#include <gtest/gtest.h>

#include "platform/packages/car_dashboard.h"
#include "platform/packages/wheeled_vehicle.h"
#include "tests/platform/packages/vehicle_fixture.h"

namespace quelmo::testing {
namespace {

class CarDashboardTest : public VehicleFixture {
 protected:
  // The name of the object whose vehicle the dashboard shows, or "" for none.
  std::string shown() const {
    packages::WheeledVehicle* v = componentOf<packages::CarDashboard>(*engine, "Dashboard").shownVehicle();
    return v ? v->object().name() : "";
  }
  packages::CarCamera& camera(const std::string& name) const { return componentOf<packages::CarCamera>(*engine, name); }
};

TEST_F(CarDashboardTest, ShowsWhatTheActiveCarCameraFollowsAsCamerasAndCarsChange) {
  load("[" + kFlatGround + "," + placed("Car", "CarHatchback", Vec3(0, 0.3f, 0)) + "," +
       placed("Van", "CarVan", Vec3(20, 0.3f, 0)) + "," +
       R"({"name": "Rig1", "children": [{"name": "Cam1", "components": [
            {"type": "Camera"}, {"type": "CarCamera", "fields": {"playerCar": {"ref": "Car"}}}]}]},
          {"name": "Rig2", "children": [{"name": "Cam2", "components": [
            {"type": "Camera"}, {"type": "CarCamera", "fields": {"playerCar": {"ref": "Van"}}}]}]},
          {"name": "Dashboard", "components": [{"type": "CarDashboard"}]}])");
  SceneObject& rig1 = obj("Rig1");
  SceneObject& rig2 = obj("Rig2");
  auto& cam2 = camera("Cam2");
  rig2.setActive(false);
  EXPECT_EQ(shown(), "Car");
  steps(2);
  EXPECT_EQ(shown(), "Car") << "asked again with nothing changed";

  // The cameras switched (as between the car and the helicopter rigs).
  rig1.setActive(false);
  rig2.setActive(true);
  EXPECT_EQ(shown(), "Van");
  rig2.setActive(false);
  EXPECT_EQ(shown(), "") << "no car camera on";
  rig2.setActive(true);
  cam2.setEnabled(false);
  EXPECT_EQ(shown(), "") << "its camera switched off";
  cam2.setEnabled(true);

  // The followed car changed by a direct write: no change to the scene's objects.
  cam2.playerCar = Ref<SceneObject>(&obj("Car"));
  steps(1);
  EXPECT_EQ(shown(), "Car");

  // The car destroyed, then the camera itself.
  engine->destroy(obj("Car"));
  steps(1);
  EXPECT_EQ(shown(), "");
  cam2.playerCar = Ref<SceneObject>(&obj("Van"));
  EXPECT_EQ(shown(), "Van");
  engine->destroy(rig2);
  steps(1);
  EXPECT_EQ(shown(), "");

  // A camera made later is found.
  SceneObject& cam = engine->createObject("Cam3");
  cam.addComponent<packages::CarCamera>()->playerCar = Ref<SceneObject>(&obj("Van"));
  steps(1);
  EXPECT_EQ(shown(), "Van");
  expectNoErrors(*engine);
}

TEST(CarDashboardPlace, SitsByItsAnchorAndMarginAndByTheCompactOnesOnAScreenBelowTheCompactSize) {
  struct Row {
    Vec2 anchor, compactBelow;
    glm::ivec2 screen;
    glm::vec4 rect;
  };
  // Compact: top right, 10 px from the right edge, 112 px down.
  const Row rows[] = {
      {{1, 1}, {0, 0}, {1280, 720}, {1004, 586, 260, 118}},     // bottom right, 16 px in
      {{0.5f, 1}, {0, 0}, {800, 600}, {270, 466, 260, 118}},    // bottom middle; (0, 0) never compact
      {{0.5f, 1}, {1140, 0}, {1280, 720}, {510, 586, 260, 118}},
      {{0.5f, 1}, {1140, 0}, {1139, 720}, {869, 112, 260, 118}},
      {{0.5f, 1}, {1140, 0}, {800, 600}, {530, 112, 260, 118}},
      {{0.5f, 1}, {0, 700}, {1280, 699}, {1010, 112, 260, 118}},
  };
  for (const Row& row : rows) {
    packages::CarDashboard d;
    d.anchor = row.anchor;
    d.compactBelow = row.compactBelow;
    d.compactAnchor = {1, 0};
    d.compactMargin = {10, 112};
    EXPECT_EQ(d.panelRect(row.screen), row.rect) << row.screen.x << "x" << row.screen.y;
  }
}

}  // namespace
}  // namespace quelmo::testing
