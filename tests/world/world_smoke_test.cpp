// "demo scene2" in the game's window under a (virtual) display, with a second player in the room: one
// room server process, a headless game whose player ("Other") takes the police motorbike and stays, and
// the windowed game, whose player goes in through the name field, START and the vehicle selector and
// walks, drives, rides and takes the helicopter. Each state's screenshot shows that state's help panel and
// the other player's motorbike with its name tag on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/image.h"
#include "tests/support/child_process.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {
namespace {

using Child = ChildProcess;

struct Shot {
  const char* name;
  double at;
  const char* help;  // the help panel's title on the screen
};

// The interface lines of the frame dumped at `at` ("gui t=<time> ...").
// The dump asked for at `at`: the one of the first frame that reached it, however long the frames were.
std::vector<std::string> guiAt(const std::vector<std::string>& lines, double at) {
  std::optional<double> first;
  for (const auto& l : lines) {
    if (l.rfind("gui t=", 0) != 0) continue;
    const double t = std::stod(l.substr(6));
    if (t >= at - 0.005 && (!first || t < *first)) first = t;
  }
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (first && l.rfind("gui t=", 0) == 0 && std::stod(l.substr(6)) == *first) out.push_back(l);
  return out;
}

bool shows(const std::vector<std::string>& gui, const std::string& text) {
  return std::any_of(gui.begin(), gui.end(),
                     [&](const std::string& l) { return l.find("\"" + text + "\"") != std::string::npos; });
}

// Pixels that differ clearly between two pictures.
int changed(const render::Image& a, const render::Image& b) {
  int n = 0;
  for (int y = 0; y < a.height; y += 2)
    for (int x = 0; x < a.width; x += 2) {
      const uint8_t* p = a.pixel(x, y);
      const uint8_t* q = b.pixel(x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
    }
  return n;
}

TEST(WorldSmoke, WalkingDrivingRidingAndTheHelicopterWithASecondPlayerInView) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
  const auto dir = freshTestFolder();
  for (const char* who : {"viewer", "other"}) {
    writeTextFile(dir / who / "config" / "quelmo" / "preferences.json",
                  R"({"Sex": ")" + std::string(who[0] == 'v' ? "man" : "woman") + R"(", "MouseLooks": "cant"})");
  }
  writeTextFile(dir / "other.json", R"([
    {"at": 0.2, "call": "Lobby Manager", "op": "SetPlayerName", "arg": "Other"},
    {"at": 3.0, "call": "DVMCanvas Vantro", "op": "Spawn2"}])");
  // The name field is filled at 3 s; START shows a second after CONFIRM and opens the selector.
  writeTextFile(dir / "viewer.json", R"([
    {"at": 3.5, "click": "Confirm"}, {"at": 5.0, "click": "Start"},
    {"at": 5.5, "click": "Walk"}, {"at": 6.0, "key": "D", "down": true}, {"at": 7.5, "key": "D", "down": false},
    {"at": 7.5, "key": "W", "down": true}, {"at": 8.5, "key": "W", "down": false},
    {"at": 9.0, "key": "Tab", "down": true}, {"at": 9.1, "key": "Tab", "down": false},
    {"at": 9.5, "click": "Car1"}, {"at": 11.0, "key": "W", "down": true}, {"at": 12.5, "key": "W", "down": false},
    {"at": 13.0, "click": "OpenSelector"}, {"at": 13.5, "click": "SportBike"},
    {"at": 14.0, "key": "W", "down": true}, {"at": 15.5, "key": "W", "down": false},
    {"at": 16.0, "click": "OpenSelector"}, {"at": 16.5, "click": "Helicopter"},
    {"at": 17.0, "key": "W", "down": true}])");
  // A walker starts facing south, away from the avenue's start points: the viewer turns round first.
  const std::vector<Shot> shots = {{"walking", 8.6, "CAR  /  WALKING"},
                                   {"driving", 12.6, "CAR  /  WALKING"},
                                   {"riding", 15.6, "MOTORBIKE"},
                                   {"helicopter", 20.5, "HELICOPTER"}};

  Child server({QUELMO_SERVER_EXE, "--port", "0"}, {});
  ASSERT_TRUE(server.started());
  const auto listening = server.awaitLine("listening on 127.0.0.1:", 20);
  ASSERT_TRUE(listening) << joined(server.lines());
  const std::string address = "127.0.0.1:" + listening->substr(listening->rfind(':') + 1);
  // The avatar takes its owner's name once it starts: the motorbike is there when "Other" has a bike.
  Child other({QUELMO_EXE, "--headless", "--seed", "2", "--scene", "demo scene2", "--server", address, "--seconds",
               "60", "--script", (dir / "other.json").string(), "--watch", "Other:BikeController:activeControl",
               "--watch-every", "0.5"},
              homeOf(dir / "other"));
  ASSERT_TRUE(other.awaitLine("Other:BikeController:activeControl=true", 90)) << joined(other.lines());

  std::vector<std::string> viewerArgs = {QUELMO_EXE,      "--scene",  "demo scene2", "--server",
                                         address,         "--seed",   "1",           "--seconds",
                                         "21",            "--script", (dir / "viewer.json").string()};
  for (const Shot& s : shots) {
    viewerArgs.insert(viewerArgs.end(), {"--screenshot", std::to_string(s.at) + ":" + (dir / s.name).string() + ".png",
                                         "--dump-gui", std::to_string(s.at)});
  }
  Child viewer(viewerArgs, homeOf(dir / "viewer"));
  ASSERT_TRUE(viewer.started());
  EXPECT_EQ(viewer.wait(), 0) << joined(viewer.lines());
  other.stop();
  server.stop();
  const auto lines = viewer.lines();

  std::vector<render::Image> pictures;
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.name);
    std::string error;
    auto image = render::loadImage(dir / (std::string(s.name) + ".png"), &error);
    ASSERT_TRUE(image) << error << "\n" << joined(lines);
    pictures.push_back(*image);
    const auto gui = guiAt(lines, s.at);
    EXPECT_TRUE(shows(gui, s.help)) << joined(gui);
    EXPECT_TRUE(shows(gui, "Other")) << "the other player's name tag, over its motorbike in view\n" << joined(gui);
    EXPECT_FALSE(shows(gui, "START")) << "nothing of the lobby left in the view";
  }
  EXPECT_TRUE(shows(guiAt(lines, shots[1].at), "simulator")) << "the dashboard of the car driven";
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_GT(changed(pictures[i], pictures[j]), 20000) << shots[i].name << " and " << shots[j].name << " alike";
  for (const auto& l : lines) EXPECT_EQ(l.find("error"), std::string::npos) << l;
}

}  // namespace
}  // namespace quelmo::testing
