// The in-process lossy link (platform/net/datagram_faults.h): its text form, and the room service and
// its clients through it on loopback, both ends faulting what they receive.
#include "platform/net/datagram_faults.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/net/room_harness.h"

namespace quelmo::testing::datagram_faults_test {

using namespace net;  // the room events and the connection

// Percentages are stored as fractions, so 1.5% reads as 0.015, and text() has to turn them back
// into percentages in this key order. Parsing that text once more must give an equal value, which
// guards against digits lost on the way out.
TEST(FaultSettingsText, ReadsEveryKeyAndWritesItBack) {
  auto s = net::parseFaultSettings("loss=5%,delay=100ms,jitter=20ms,reorder=1.5%,duplicate=2%,seed=7");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_DOUBLE_EQ(s.value().loss, 0.05);
  EXPECT_EQ(s.value().delayMs, 100u);
  EXPECT_EQ(s.value().jitterMs, 20u);
  EXPECT_DOUBLE_EQ(s.value().reorder, 0.015);
  EXPECT_DOUBLE_EQ(s.value().duplicate, 0.02);
  EXPECT_EQ(s.value().seed, 7u);
  EXPECT_TRUE(s.value().active());
  EXPECT_EQ(s.value().text(), "loss=5%,delay=100ms,jitter=20ms,reorder=1.5%,duplicate=2%,seed=7");
  auto again = net::parseFaultSettings(s.value().text());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), s.value());

  auto off = net::parseFaultSettings("");
  ASSERT_TRUE(off.ok());
  // Inactive settings print as one word instead of a list of keys set to zero.
  EXPECT_FALSE(off.value().active());
  EXPECT_EQ(off.value().text(), "off");
  // A seed alone faults nothing.
  EXPECT_FALSE(net::parseFaultSettings("seed=3").value().active());
}

// Each row pairs a refused text with the part of the message that names the key and the bad value.
// The match is by substring, so wording around it may change freely. The jitter row shows a rule
// between two keys: 60ms on a delay of 50ms is refused, which keeps delay minus jitter from
// falling below zero.
TEST(FaultSettingsText, NamesWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"loss=5", "loss: \"5\" is not a percentage"},
      {"loss=101%", "loss: \"101%\" is not a percentage"},
      {"loss=-1%", "loss: \"-1%\" is not a percentage"},
      {"delay=100", "delay: \"100\" is not a time"},
      {"delay=10001ms", "delay: \"10001ms\" is not a time from 0ms to 10000ms"},
      {"delay=50ms,jitter=60ms", "jitter: 60ms is more than the delay of 50ms"},
      {"seed=x", "seed: \"x\" is not a whole number"},
      {"lag=5ms", "unknown key \"lag\""},
      {"loss", "\"loss\" is not KEY=VALUE"},
      {"loss=5%,", "\"\" is not KEY=VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = net::parseFaultSettings(c.text);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find(c.error), std::string::npos) << s.error();
  }
}

TEST(FaultSettingsText, TheEnvironmentVariableIsNamedInItsError) {
  ::setenv("QUELMO_NET_FAULTS", "loss=lots", 1);
  // The variable belongs to the whole process, so it is unset before the first ASSERT. A fatal
  // failure returns from the test at once and would otherwise leave the bad value to the tests
  // that follow.
  auto s = net::faultSettingsFromEnvironment();
  ::unsetenv("QUELMO_NET_FAULTS");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("QUELMO_NET_FAULTS: loss:"), std::string::npos) << s.error();
  // A client refuses to connect on a bad value rather than run without the faults asked for.
  ::setenv("QUELMO_NET_FAULTS", "delay=5", 1);
  RoomConnection c;
  // No faults are given in the settings, so the value from the environment is the one that has to
  // be refused here.
  ConnectSettings settings;
  settings.appId = "quelmo-test";
  auto connected = c.connect(settings);
  ::unsetenv("QUELMO_NET_FAULTS");
  ASSERT_FALSE(connected.ok());
  EXPECT_NE(connected.error().find("QUELMO_NET_FAULTS: delay:"), std::string::npos) << connected.error();
  EXPECT_FALSE(net::faultSettingsFromEnvironment().value().active());
}

// Both ends at `link`, seeded so a failure repeats.
class LossyRoomTest : public ::testing::Test {
 protected:
  // Starts from the harness's usual test settings and replaces only the faults. The server always
  // draws from seed 11, apart from the clients, whose seeds start at 101.
  static server::ServerSettings serverSettings(const FaultSettings& f) {
    server::ServerSettings s = RoomHarness::testSettings();
    s.faults = f;
    s.faults.seed = 11;
    return s;
  }
  explicit LossyRoomTest(const char* link = "loss=5%,delay=100ms,jitter=20ms")
      : faults(net::parseFaultSettings(link).value()), harness(serverSettings(faults)) {
    // Each call takes the next seed, 101 first, so two clients do not draw the same sequence of
    // faults. The lambda holds `this` and changes `seed`, which is why both live in the fixture
    // beside the harness.
    harness.adjustSettings = [this](ConnectSettings& s) {
      s.faults = faults;
      s.faults->seed = ++seed;
    };
  }
  // Polls for up to `seconds` (the harness's own limit is 5 s a call).
  bool runFor(double seconds, const std::function<bool()>& done) {
    // `spent` is an upper estimate, not a measured time: every failed runUntil counts as 5 s. A
    // limit of 20 therefore allows four calls and a limit of 10 allows two.
    for (double spent = 0; spent < seconds; spent += 5) {
      if (harness.runUntil(done)) return true;
    }
    return false;
  }
  // Must stay declared before `harness`: members are initialised in declaration order, and the
  // harness is built from these settings.
  FaultSettings faults;
  uint64_t seed = 100;
  RoomHarness harness;
};

TEST_F(LossyRoomTest, ReliableCallsArriveOnceAndInOrderAndTheDelayIsReal) {
  RoomConnection* a = &harness.addClient("a");
  RoomConnection* b = &harness.addClient("b");
  harness.fillRoom("lossy", {a, b});
  auto ids = a->instantiate("VantroVehicles/Heli", {}, {});
  ASSERT_TRUE(ids.ok());
  // The receiver must have the object before calls are made on it. Clearing the events afterwards
  // makes the counts below start from zero.
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*b); }));
  harness.clearEvents();
  constexpr int kCalls = 60;
  int sent = 0;
  auto nextSend = std::chrono::steady_clock::now();
  ASSERT_TRUE(runFor(20, [&] {
    // Sends at most one call per poll. `nextSend` moves on from its planned time and not from now,
    // so a slow poll is caught up by the next ones and the 60 calls take about 1.2 s.
    if (sent < kCalls && std::chrono::steady_clock::now() >= nextSend) {
      EXPECT_TRUE(a->call(ids.value()[0], "beginRace", CallTarget::Others, {int32_t{sent}}).ok());
      ++sent;
      nextSend += std::chrono::milliseconds(20);
    }
    // At least, not exactly: an extra call must not keep the wait from ending, and the exact count
    // is checked after the settle.
    return harness.eventsOf<CallReceived>(*b).size() >= kCalls;
  }));
  harness.settle(200);  // a duplicate, were there one, has time to arrive
  auto calls = harness.eventsOf<CallReceived>(*b);
  ASSERT_EQ(calls.size(), static_cast<size_t>(kCalls));
  // The argument is the sending index, so equality at every place rules out a gap, a repeat and a
  // swap at once.
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(std::get<int32_t>(calls[i].args[0]), i) << "call " << i;
  // The link really lost and delayed: each end dropped some of what it heard, and a clock ping's round
  // trip crosses it twice.
  ASSERT_NE(b->faultCounters(), nullptr);
  EXPECT_GT(b->faultCounters()->dropped + a->faultCounters()->dropped, 0u);
  // The shortest crossing is 100ms less 20ms of jitter, so there and back takes at least 160,000
  // microseconds.
  EXPECT_GE(b->roundTripMicros(), 2 * 80'000);
  EXPECT_EQ(b->state(), ConnectionState::Joined);
}

class ShuffledRoomTest : public LossyRoomTest {
 protected:
  // Jitter as large as the delay is the most the parser accepts and lets a datagram's wait shrink
  // to nothing. No loss is set, so only order and repetition are disturbed.
  ShuffledRoomTest() : LossyRoomTest("delay=30ms,jitter=30ms,reorder=20%,duplicate=30%") {}
};

TEST_F(ShuffledRoomTest, StreamsNeverGoBackAndCallsStayOnceInOrder) {
  RoomConnection* a = &harness.addClient("a");
  RoomConnection* b = &harness.addClient("b");
  harness.fillRoom("shuffled", {a, b});
  auto ids = a->instantiate("VantroVehicles/Heli", {}, {});
  ASSERT_TRUE(ids.ok());
  ASSERT_TRUE(harness.runUntil([&] { return harness.received<ObjectInstantiated>(*b); }));
  harness.clearEvents();
  a->setStreamRate(30);
  int written = 0;
  int calls = 0;
  ASSERT_TRUE(runFor(10, [&] {
    if (a->streamTickDue()) {
      ++written;
      EXPECT_TRUE(a->writeState(ids.value()[0], {static_cast<float>(written)}).ok());
      // Calls stop at 40 while states go on being written, because overtaken states are dropped
      // and more than 40 may be needed before 40 have arrived.
      if (calls < 40) {
        EXPECT_TRUE(a->call(ids.value()[0], "beginRace", CallTarget::Others, {int32_t{calls++}}).ok());
      }
    }
    return harness.eventsOf<CallReceived>(*b).size() >= 40 && harness.eventsOf<StateReceived>(*b).size() >= 40;
  }));
  harness.settle(100);
  // Without these two checks the order tests below could pass on a link that never disturbed
  // anything.
  EXPECT_GT(b->faultCounters()->duplicated, 0u);
  EXPECT_GT(b->faultCounters()->reordered, 0u);
  // Duplicated and overtaken records are the transport's to drop: what arrives only moves forward.
  auto states = harness.eventsOf<StateReceived>(*b);
  // Gaps are allowed but repeats are not: 5 then 7 passes, 5 then 5 or 4 fails.
  for (size_t i = 1; i < states.size(); ++i) {
    EXPECT_GT(std::get<float>(states[i].values[0]), std::get<float>(states[i - 1].values[0])) << i;
  }
  auto received = harness.eventsOf<CallReceived>(*b);
  ASSERT_EQ(received.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(std::get<int32_t>(received[i].args[0]), i);
}

// A null counter pointer is how a connection shows that no faults are applied to it.
TEST(DatagramFaultsOff, InstallsNothing) {
  RoomHarness harness;
  RoomConnection& a = harness.addClient("a");
  EXPECT_EQ(a.faultCounters(), nullptr);
}

}  // namespace quelmo::testing::datagram_faults_test
