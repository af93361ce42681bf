#include "platform/net/room_clock.h"

#include <gtest/gtest.h>

namespace quelmo::net {
namespace {

TEST(RoomClock, TakesTheOffsetOfTheLowestRoundTripOfTheLastSixteen) {
  RoomClock clock;
  // Server runs 1000 us ahead. A slow sample with a skewed path says 1400, a fast one says 1000.
  clock.addSample(0, 1000 + 800 + 400, 1600);  // round trip 1600, offset 1400
  EXPECT_EQ(clock.targetOffset(), 1400);
  clock.addSample(2000, 1000 + 2050, 2100);  // round trip 100, offset 1000
  EXPECT_EQ(clock.targetOffset(), 1000);
  EXPECT_EQ(clock.bestRoundTrip(), 100);
  // Fifteen more slow ones push the fast sample out of the window.
  for (int i = 0; i < 16; ++i) {
    const int64_t t = 10'000 + i * 1000;
    clock.addSample(t, t + 250 + 1200, t + 500);  // round trip 500, offset 1200
  }
  EXPECT_EQ(clock.targetOffset(), 1200);
  EXPECT_EQ(clock.bestRoundTrip(), 500);
}

TEST(RoomClock, NeverRunsBackwardsWhenTheOffsetDrops) {
  RoomClock clock;
  clock.addSample(0, 50'000 + 500, 1000);  // offset 50'000
  int64_t last = clock.roomTime(1000);
  EXPECT_EQ(last, 51'000);
  clock.addSample(2000, 2100 + 10'000, 2200);  // a far better sample: offset 10'000, 40 ms back
  for (int64_t local = 2200; local <= 2'000'000; local += 1000) {
    const int64_t now = clock.roomTime(local);
    EXPECT_GE(now, last) << "at local " << local;
    EXPECT_GE(now - last, local == 2200 ? 0 : 900) << "runs at 90 % or more while slewing";
    last = now;
  }
  // Slewed all the way after 400 ms of catching up.
  EXPECT_EQ(clock.roomTime(2'001'000), 2'001'000 + 10'000);
}

TEST(RoomClock, TakesAForwardCorrectionAtOnce) {
  RoomClock clock;
  clock.addSample(0, 500, 1000);  // offset 0, round trip 1000
  EXPECT_EQ(clock.roomTime(1000), 1000);
  clock.addSample(2000, 2050 + 7000, 2100);  // offset 7000, round trip 100
  EXPECT_EQ(clock.roomTime(2100), 9100);
}

TEST(RoomClock, IgnoresASampleThatArrivesBeforeItWasSent) {
  RoomClock clock;
  clock.addSample(100, 5000, 50);
  EXPECT_FALSE(clock.synchronised());
}

}  // namespace
}  // namespace quelmo::net
