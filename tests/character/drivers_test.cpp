// The driver figures of every shipped car: each car carries both, hidden until its owner announces the
// driver, and shows the one of the owner's preference.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/storage_system.h"
#include "tests/character/character_peers.h"
#include "tests/support/engine_lookup.h"
#include "world/GenderPref.h"

namespace quelmo::testing {
namespace {

class CarDrivers : public CharacterPeers {};

// Lists template names from the source folder, by file stem, in whatever order the directory
// yields them; a new file whose stem starts with "Car" is tested without further changes.
std::vector<std::string> shippedCars() {
  std::vector<std::string> cars;
  for (const auto& f : std::filesystem::directory_iterator(sourceContentFolder() / "resources/VantroVehicles")) {
    const std::string stem = f.path().stem().string();
    if (stem.rfind("Car", 0) == 0) cars.push_back(stem);
  }
  return cars;
}

TEST_F(CarDrivers, EveryCarShowsTheDriverOfItsOwnersGender) {
  const std::vector<std::string> cars = shippedCars();
  // Without this floor on the count, an empty list would skip the loop below and pass.
  ASSERT_GE(cars.size(), 16u);
  for (const char* sex : {"woman", "man"}) {
    // A new room for each pass, rather than the fixture's own peers, so the cars and preference of
    // the first pass cannot reach the second.
    EnginePeers room;
    Engine& a = room.addEngine(std::string("a-") + sex, registry_, content_, 9);
    // Set before the scene loads and before any car exists, so no car can start without it.
    preferencesOf(a).setString("Sex", sex);
    installContent(a);
    physics::installPhysics(a);
    audio::installAudio(a);
    net::installNet(a);
    ASSERT_TRUE(a.loadSceneNow("Yard"));
    ASSERT_TRUE(room.joinRoom(a, "a", "cars"));
    float x = 0;
    for (const std::string& car : cars) {
      SCOPED_TRACE(car + " driven by a " + sex);
      // Cars stand 12 apart, the first at x = 12 and the sixteenth at 192; the yard's floor
      // reaches x = 200.
      SceneObject* o = net::netOf(a).instantiate("VantroVehicles/" + car, Vec3(x += 12, 0.5f, 0), kQuatIdentity);
      ASSERT_NE(o, nullptr);
      SceneObject* seat = o->findChild("DriverSeat");
      ASSERT_NE(seat, nullptr);
      SceneObject* man = seat->findChild("DriverMan");
      SceneObject* woman = seat->findChild("DriverWoman");
      ASSERT_TRUE(man && woman);
      EXPECT_FALSE(man->activeSelf() || woman->activeSelf()) << "hidden until the driver is announced";
      // The figures are checked hidden right after instantiation; these rounds give the owner's
      // announcement time to take effect.
      room.settle(3);
      auto* pref = o->getComponent<GenderPref>();
      ASSERT_NE(pref, nullptr);
      // The references must point at this car's own figures, not at another instance's.
      EXPECT_EQ(pref->modelMan.get(), man);
      EXPECT_EQ(pref->modelWoman.get(), woman);
      EXPECT_EQ(man->activeSelf(), std::string(sex) == "man");
      EXPECT_EQ(woman->activeSelf(), std::string(sex) == "woman");
      // The seated figure sits in the car: its hips near the seat, its head above them.
      const Vec3 hips = (woman->activeSelf() ? woman : man)->findChild("Body/Hips")->transform().position();
      EXPECT_LT(distance(hips, seat->transform().position()), 0.2f);
      const Vec3 head = (woman->activeSelf() ? woman : man)->findChild("Body/Hips/Spine/Neck/Head")->transform().position();
      EXPECT_GT(head.y, hips.y + 0.3f);
    }
    expectNoErrors(a);
  }
}

}  // namespace
}  // namespace quelmo::testing
