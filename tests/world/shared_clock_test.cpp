// The shared time of day of the shipped "demo scene2" over the real room service: what the master
// does alone, and what a "setTime" does to the labels while they wait for their next refresh.

#include "tests/lobby/lobby_room.h"

namespace quelmo::testing {
namespace {

using net::netOf;

class SharedClock : public LobbyRoom {};

void stopAt(packages::SkyController& sky, float time, int32_t day, int32_t month) {
  sky.hoursPerSecond = 0;
  sky.setMonth(month);
  sky.setDay(day);
  sky.setTimeOfDay(time);
}

TEST_F(SharedClock, MasterAloneSendsSetTimeToItselfAndKeepsItsClock) {
  Engine& a = addPeer("a");
  VantroTime& time = clock(a);
  stopAt(*time.atc, 17.25f, 31, 3);
  time.addLight->setActive(true);
  ASSERT_TRUE(runUntil([&] { return a.log().contains("setonclients"); }));
  EXPECT_TRUE(netOf(a).isMasterClient());
  EXPECT_EQ(a.log().countContaining("callmasterclient"), 1u);
  EXPECT_EQ(a.log().countContaining("setonclients"), 1u);
  // The call came back: labels and light show its values...
  EXPECT_EQ(time.dayText->text, "31 /");
  EXPECT_EQ(time.monthText->text, "3");
  EXPECT_FALSE(time.addLight->activeSelf());
  // ...which are its own, unchanged.
  EXPECT_FLOAT_EQ(time.atc->timeOfDay, 17.25f);
  EXPECT_EQ(time.atc->day, 31);
  EXPECT_EQ(time.atc->month, 3);
}

// The master's day 31 of May reaches a peer whose sky is in June: its sky takes day 30, and its day
// label reads what its sky shows.
TEST_F(SharedClock, ADayTheLocalMonthLacksIsShownAsTheDayTheSkyTook) {
  Engine& a = addPeer("a");
  stopAt(*clock(a).atc, 10, 31, 5);
  ASSERT_TRUE(runUntil([&] { return netOf(a).inRoom(); }));
  Engine& b = addPeer("b");
  VantroTime& time = clock(b);
  stopAt(*time.atc, 9, 3, 6);
  ASSERT_TRUE(runUntil([&] { return time.atc->day != 3; }));
  EXPECT_EQ(time.atc->day, 30);
  EXPECT_EQ(time.dayText->text, "30 /");
  EXPECT_EQ(time.monthText->text, "5") << "the month label is the master's, as the call says";
  EXPECT_EQ(clock(a).dayText->text, "31 /");
}

TEST_F(SharedClock, SetTimeDuringTheLabelWaitShowsAtOnceUntilTheRefreshShowsLocalValues) {
  Engine& a = addPeer("a");
  stopAt(*clock(a).atc, 21.5f, 12, 5);
  ASSERT_TRUE(runUntil([&] { return netOf(a).inRoom(); }));
  Engine& b = addPeer("b");
  VantroTime& time = clock(b);
  stopAt(*time.atc, 9, 3, 6);
  ASSERT_TRUE(runUntil([&] { return time.atc->day == 12; }));
  ASSERT_LT(b.timeSinceSceneLoad(), VantroTime::kRefreshSeconds - 5) << "the call came inside the first wait";
  struct Labels {
    std::string hours, day, month;
    bool operator==(const Labels&) const = default;
  };
  auto labels = [&] { return Labels{time.hoursText->text, time.dayText->text, time.monthText->text}; };
  // Day and month from the call at once; the hour label waits for the refresh.
  const Labels fromCall{"9", "12 /", "5"};
  EXPECT_EQ(labels(), fromCall);
  EXPECT_FLOAT_EQ(time.atc->timeOfDay, 21.5f);
  EXPECT_EQ(time.atc->month, 6);
  while (b.timeSinceSceneLoad() < VantroTime::kRefreshSeconds - 0.1) round();
  EXPECT_EQ(labels(), fromCall);
  while (b.timeSinceSceneLoad() < VantroTime::kRefreshSeconds + 0.1) round();
  EXPECT_EQ(labels(), (Labels{"21", "12 /", "6"})) << "the refresh shows the local clock";
  EXPECT_TRUE(time.addLight->activeSelf());

  // Any later join moves the peers already in the room back to the master's time too.
  stopAt(*time.atc, 5, 20, 6);
  joinPeer("c");
  ASSERT_TRUE(runUntil([&] { return time.atc->day == 12; }));
  EXPECT_FLOAT_EQ(time.atc->timeOfDay, 21.5f);
  EXPECT_EQ(time.dayText->text, "12 /");
  EXPECT_EQ(time.monthText->text, "5");
}

}  // namespace
}  // namespace quelmo::testing
