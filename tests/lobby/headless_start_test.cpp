// The game binary, headless, on the shipped start screen: a click at the centre of ENTER loads build
// index 1 at the click, long before the start screen's timer.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace {

// Settings and data go under `home`, apart from the user's own, and stderr is merged into the
// returned lines. If the process cannot be started the list is empty.
std::vector<std::string> runGame(const std::string& arguments, const std::filesystem::path& home) {
  const std::string command = "XDG_CONFIG_HOME='" + (home / "config").string() + "' XDG_DATA_HOME='" +
                              (home / "data").string() + "' '" QUELMO_GAME_BINARY "' " + arguments + " 2>&1";
  std::vector<std::string> lines;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return lines;
  char buffer[4096];
  // A line longer than 4095 bytes arrives as several entries.
  while (std::fgets(buffer, sizeof buffer, out)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  pclose(out);
  return lines;
}

// Returns lines.size() when nothing matches, so "less than size" means found and "equal to size"
// means absent.
size_t indexOf(const std::vector<std::string>& lines, const std::string& needle) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(needle) != std::string::npos) return i;
  return lines.size();
}

TEST(HeadlessStartScreen, ClickingTheCentreOfEnterLoadsBuildIndexOneAtTheClick) {
  const auto dir = quelmo::testing::freshTestFolder();
  const auto script = dir / "enter.json";
  // ENTER is at (640 - 75, 360 + 220) on a 1280x720 screen, 150 by 50 pixels.
  std::ofstream(script) << R"([{"at": 1.0, "click-at": [640, 605]}])";
  // The two dumps bracket the click at 1.0 s, and the run ends at 1.5 s.
  const auto lines = runGame("--headless --fast --seed 1 --scene StartScreen --seconds 1.5 --script '" +
                                 script.string() + "' --dump-gui 0.9 --dump-gui 1.1",
                             dir);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  // The rectangle's centre is 565 + 75 = 640 and 580 + 25 = 605, the point the script clicks.
  const size_t before = indexOf(lines, "gui t=0.90 button 565,580,150,50 \"ENTER\"");
  const size_t load = indexOf(lines, "Loaded scene \"GenderChoice\" (build index 1)");
  const size_t after = indexOf(lines, "gui t=1.10 ");
  // Presence is asserted first: a missing load line would have index lines.size() and still pass
  // as "after" the first dump.
  ASSERT_LT(before, lines.size()) << all;
  ASSERT_LT(load, lines.size()) << all;
  ASSERT_LT(after, lines.size()) << all;
  EXPECT_LT(before, load) << all;
  EXPECT_LT(load, after) << "loaded by the click at 1 s\n" << all;
  // Without this, a load caused by the timer could pass for one caused by the click.
  EXPECT_EQ(indexOf(lines, "WaitAndPrint"), lines.size()) << "the timer never fired\n" << all;
  EXPECT_EQ(indexOf(lines, "error"), lines.size()) << all;
}

}  // namespace
