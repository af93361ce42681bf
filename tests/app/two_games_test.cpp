// Two game processes and one room-service process, as players run them: both join one room, the
// first (the master) answers each join, and the second takes over the master's time of day and day.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_paths.h"

namespace {

using Child = quelmo::testing::ChildProcess;
using quelmo::testing::homeOf;
using quelmo::testing::joined;

std::vector<std::string> linesAmong(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    for (const auto& k : known) {
      if (l == k) out.push_back(l);
    }
  }
  return out;
}

// The value of the last "watch" line of `field`.
std::optional<double> lastWatched(const std::vector<std::string>& lines, const std::string& field) {
  std::optional<double> value;
  for (const auto& l : lines) {
    const auto at = l.find(field + "=");
    if (l.rfind("watch t=", 0) == 0 && at != std::string::npos)
      value = std::stod(l.substr(at + field.size() + 1));
  }
  return value;
}

TEST(TwoGames, TheSecondJoinsTheFirstsRoomAndTakesItsTimeOfDay) {
  const auto dir = quelmo::testing::freshTestFolder();
  Child server({QUELMO_SERVER_BINARY, "--port", "0"}, {});
  ASSERT_TRUE(server.started());
  const auto listening = server.awaitLine("listening on 127.0.0.1:", 20);
  ASSERT_TRUE(listening) << joined(server.lines());
  const std::string address = "127.0.0.1:" + listening->substr(listening->rfind(':') + 1);

  // The first player's sky is set to 21:30 on the 12th before anyone else arrives.
  const auto script = dir / "evening.json";
  std::ofstream(script) << R"([
    {"at": 0.2, "call": "Nivra[Sky] Controller", "op": "setTimeOfDay", "arg": 21.5},
    {"at": 0.2, "call": "Nivra[Sky] Controller", "op": "setDay", "arg": 12}])";
  const std::string sky = "Nivra[Sky] Controller:SkyController:";
  Child first({QUELMO_GAME_BINARY, "--headless", "--seed", "1", "--scene", "demo scene2", "--server", address,
               "--seconds", "40", "--script", script.string(), "--watch", sky + "timeOfDay"},
              homeOf(dir / "first"));
  ASSERT_TRUE(first.awaitLine("setonclients", 30)) << joined(first.lines());

  Child second({QUELMO_GAME_BINARY, "--headless", "--seed", "2", "--scene", "demo scene2", "--server",
                address, "--seconds", "4", "--watch", sky + "timeOfDay", "--watch", sky + "day"},
               homeOf(dir / "second"));
  EXPECT_EQ(second.wait(), 0) << joined(second.lines());
  ASSERT_TRUE(first.awaitLine("watch t=", 10));
  first.stop();
  server.stop();

  const std::vector<std::string> known = {"Connecting To Vantro Server",
                                          "Joined Lobby",
                                          "Joining to random room has failed!, Creating new room...",
                                          "Joined Room",
                                          "callmasterclient",
                                          "setonclients"};
  const auto firstLines = first.lines(), secondLines = second.lines();
  EXPECT_EQ(
      linesAmong(firstLines, known),
      (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby",
                                "Joining to random room has failed!, Creating new room...", "Joined Room",
                                "callmasterclient", "setonclients", "callmasterclient", "setonclients"}))
      << joined(firstLines);
  EXPECT_EQ(linesAmong(secondLines, known),
            (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby", "Joined Room"}))
      << joined(secondLines);

  // The second peer's own sky starts in the morning; after the join it runs on from the master's
  // evening (the clocks advance a hundredth of an hour a second).
  const auto secondTime = lastWatched(secondLines, sky + "timeOfDay");
  const auto firstTime = lastWatched(firstLines, sky + "timeOfDay");
  ASSERT_TRUE(secondTime && firstTime) << joined(secondLines) << joined(firstLines);
  EXPECT_NEAR(*secondTime, *firstTime, 0.05) << joined(secondLines);
  EXPECT_GE(*secondTime, 21.5);
  EXPECT_EQ(lastWatched(secondLines, sky + "day"), 12.0);
}

}  // namespace
