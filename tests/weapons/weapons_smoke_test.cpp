// The free-flight scene in the game's window under a (virtual) display: a heat-seeking missile fired from
// the pad at the nearest parked target. A screenshot during its flight shows the smoke trail, one at the
// impact shows the fire of the explosion; both against a screenshot taken before the launch.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/image.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {
namespace {

struct GameRun {
  int exitCode = -1;
  std::string output;
};

GameRun runGame(const std::string& arguments) {
  GameRun run;
  const std::string command = std::string("'") + QUELMO_EXE + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The part of the view right of the instrument panel and above the key list (pixels from the top left).
constexpr int kX0 = 480, kX1 = 1280, kY0 = 40, kY1 = 470;

int saturation(const uint8_t* p) {
  return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
}

// Pixels that smoke made brighter and greyer than they were (a turning rotor only darkens or uncovers).
int smokier(const render::Image& before, const render::Image& after) {
  int n = 0;
  for (int y = kY0; y < kY1; ++y)
    for (int x = kX0; x < kX1; ++x) {
      const uint8_t* a = before.pixel(x, y);
      const uint8_t* b = after.pixel(x, y);
      n += (b[0] + b[1] + b[2]) - (a[0] + a[1] + a[2]) >= 60 && saturation(b) <= saturation(a) - 10;
    }
  return n;
}

bool fiery(const uint8_t* p) {
  return p[0] >= 220 && p[1] >= 110 && p[2] <= 160 && p[0] - p[2] >= 90;
}

// Pixels the colour of fire that were not before.
int fire(const render::Image& before, const render::Image& after) {
  int n = 0;
  for (int y = kY0; y < kY1; ++y)
    for (int x = kX0; x < kX1; ++x) n += fiery(after.pixel(x, y)) && !fiery(before.pixel(x, y));
  return n;
}

TEST(WeaponsSmoke, AMissilesTrailAndItsExplosionAreSeen) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
  const auto dir = freshTestFolder();
  std::ofstream(dir / "fire.json")
      << R"([{"at": 1.0, "key": "V", "down": true}, {"at": 1.1, "key": "V", "down": false}])";
  // The launch leaves 0.4 s after the press; the target is about 0.7 s of flight away.
  const std::vector<std::pair<const char*, double>> shots = {{"before", 1.3},  {"flight1", 1.75},
                                                             {"flight2", 1.9}, {"impact1", 2.25},
                                                             {"impact2", 2.5}, {"impact3", 2.9}};
  std::string arguments = "--scene emptyScene --seconds 3.0 --script '" + (dir / "fire.json").string() + "'";
  for (const auto& [name, at] : shots)
    arguments +=
        " --screenshot " + std::to_string(at) + ":'" + (dir / (std::string(name) + ".png")).string() + "'";
  const GameRun run = runGame(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("HeatSeekingMissile : HeatSeekingMissile"), std::string::npos) << run.output;
  auto picture = [&](const char* name) {
    std::string error;
    auto image = render::loadImage(dir / (std::string(name) + ".png"), &error);
    if (!image) ADD_FAILURE() << name << ": " << error;
    return image ? *image : render::Image(1280, 720);
  };
  const render::Image before = picture("before");
  const int trail = std::max(smokier(before, picture("flight1")), smokier(before, picture("flight2")));
  EXPECT_GE(trail, 400) << "the smoke trail behind the missile in flight";
  int flames = 0;
  for (const char* name : {"impact1", "impact2", "impact3"})
    flames = std::max(flames, fire(before, picture(name)));
  EXPECT_GE(flames, 100) << "the fireball where it struck";
}

}  // namespace
}  // namespace quelmo::testing
