// Each car template in the simulator preset against real cars of its kind: 0-100 km/h, top speed and
// braking from 100 km/h on a dry, flat road (the benchmark prints the same figures as a table).

#include <gtest/gtest.h>

#include "tests/platform/packages/vehicle_figures.h"
#include "tests/platform/packages/vehicle_fixture.h"

namespace quelmo::testing {
namespace {

struct Kind {
  const char* car;
  double fastest, slowest;  // 0-100 km/h, s
  double topLow, topHigh;   // km/h
  double brakeLong;         // m from 100 km/h at most
};

// Real figures of the kind: a 100 hp hatchback, a 150 hp saloon, a 400 hp sports car, ...; coaches and
// lorries are governed to about 100 and 110 km/h and stop in a few metres more than a car.
const Kind kKinds[] = {
    {"CarHatchback", 9, 12, 170, 200, 45}, {"CarSaloon", 8, 11, 200, 235, 45},
    {"CarSports", 4, 6, 250, 300, 45},     {"CarMuscle", 5, 7, 240, 290, 45},
    {"CarPickup", 8, 11, 170, 200, 45},    {"CarVan", 11, 16, 150, 185, 45},
    {"CarJeep", 7.5, 11, 165, 200, 45},    {"CarPolice", 6, 8, 230, 260, 45},
    {"CarTaxi", 9.5, 12, 185, 210, 45},    {"CarBus", 18, 30, 95, 110, 55},
    {"CarTruck", 15, 25, 100, 120, 55},    {"CarRally", 4, 5.5, 200, 235, 45},
    {"CarBuggy", 5.5, 8, 150, 180, 45},    {"CarKart", 6, 10, 95, 115, 45},
    {"CarLimousine", 7, 9, 230, 260, 45},  {"CarClassic", 11, 14.5, 155, 180, 45},
};

class FiguresTest : public VehicleFixture, public ::testing::WithParamInterface<Kind> {};

TEST_P(FiguresTest, SitWhereRealCarsOfItsKindAre) {
  const Kind& k = GetParam();
  load("[" + kFlatGround + "," + placed("Car", k.car, Vec3(0, 0.3f, -5000)) + "]", 0);
  car().canControl = true;
  seconds(1);
  StraightLineFigures f = measureStraightLine(*engine, car());
  EXPECT_GE(f.zeroTo100, k.fastest);
  EXPECT_LE(f.zeroTo100, k.slowest);
  EXPECT_GE(f.topSpeed, k.topLow);
  EXPECT_LE(f.topSpeed, k.topHigh);
  EXPECT_GE(f.brakeFrom100, 35);
  EXPECT_LE(f.brakeFrom100, k.brakeLong);
  expectNoErrors(*engine);
}

INSTANTIATE_TEST_SUITE_P(Cars, FiguresTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.car); });

}  // namespace
}  // namespace quelmo::testing
