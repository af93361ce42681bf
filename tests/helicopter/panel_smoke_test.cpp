// The free-flight scene in the game's window under a (virtual) display: its --screenshot shows the
// instrument panel in the top left corner, painted, over the sky, and the controls of each platform.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/render/image.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {
namespace {

struct GameRun {
  int exitCode = -1;
  std::string output;  // standard output and error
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

// Distinct colours (channels in steps of 16) in a rectangle given from the top left, every 2 pixels.
size_t colourCount(const render::Image& image, int x0, int y0, int x1, int y1) {
  std::set<uint32_t> colours;
  for (int y = y0; y < y1; y += 2)
    for (int x = x0; x < x1; x += 2) {
      const uint8_t* p = image.pixel(x, y);
      colours.insert(uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4));
    }
  return colours.size();
}

bool dark(const uint8_t* p) {
  return p[0] < 70 && p[1] < 70 && p[2] < 70;
}

// The controls' translucent plates: dim and nearly grey, unlike the blue sky, the green ground and the
// light grey pad they lie over.
bool plate(const uint8_t* p) {
  const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
  return hi < 110 && hi - lo < 40;
}

TEST(PanelSmoke, TheFreeFlightSceneShowsTheInstrumentPanel) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
  const auto shot = freshTestFolder() / "emptyScene.png";
  const GameRun run = runGame("--scene emptyScene --seconds 1.5 --screenshot 1.2:'" + shot.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("running headless"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("KXInstrumentPanel"), std::string::npos)
      << "no problem reported about the panel\n"
      << run.output;
  std::string error;
  const auto image = render::loadImage(shot, &error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, 1280);
  ASSERT_EQ(image->height, 720);

  // The panel spans x 10..470 and y 9..351 from the top left: a title bar over six painted dials.
  EXPECT_GE(colourCount(*image, 10, 40, 470, 350), 40u) << "faces, marks, numbers, needles, the horizon";
  // (The scene's targets stand ahead below the horizon; the sky and the hill above them are plain.)
  EXPECT_LE(colourCount(*image, 600, 40, 1060, 110), colourCount(*image, 10, 40, 470, 350) / 2)
      << "the sky beside it is plainer";
  // Each dial's face is dark, 22 pixels left of its centre (clear of its marks and numbers).
  struct Dial {
    const char* name;
    int x, y;
  };
  for (Dial d : {Dial{"speed", 92, 121}, Dial{"horizon", 240, 121}, Dial{"altimeter", 388, 121},
                 Dial{"rotor", 92, 269}, Dial{"compass", 240, 269}, Dial{"fuel", 388, 269}}) {
    if (std::string(d.name) == "horizon") {
      // Sky blue above the horizon line, ground brown below it.
      const uint8_t* sky = image->pixel(d.x - 22, d.y - 25);
      const uint8_t* ground = image->pixel(d.x - 22, d.y + 25);
      EXPECT_GT(sky[2], sky[0] + 40) << "the horizon's sky";
      EXPECT_GT(ground[0], ground[2] + 30) << "the horizon's ground";
      continue;
    }
    EXPECT_TRUE(dark(image->pixel(d.x - 22, d.y))) << d.name << " face";
  }
  const uint8_t* sky = image->pixel(900, 60);
  EXPECT_FALSE(dark(sky)) << "the sky beside the panel is light";
}

// The free-flight scene on a desktop and with --touch: the key list shows in the bottom left on a desktop
// only, the touch buttons and the joystick with --touch only.
TEST(PanelSmoke, TheKeyListShowsOnADesktopAndTheTouchControlsWithTouch) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
  struct Spot {
    const char* what;
    int x, y;  // from the top left, clear of the labels
    bool desktop, touch;
  };
  const Spot spots[] = {
      {"the key list's plate", 290, 700, true, false}, {"the power button", 1122, 342, false, true},
      {"the roll button", 977, 678, false, true},      {"the engine button", 1152, 20, false, true},
      {"the joystick's pad", 50, 470, false, true},
  };
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    const auto shot = freshTestFolder() / "controls.png";
    const GameRun run = runGame(std::string(touch ? "--touch " : "") +
                                "--scene emptyScene --seconds 1.5 --screenshot 1.2:'" + shot.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string error;
    const auto image = render::loadImage(shot, &error);
    ASSERT_TRUE(image) << error;
    for (const Spot& s : spots)
      EXPECT_EQ(plate(image->pixel(s.x, s.y)), touch ? s.touch : s.desktop) << s.what;
  }
}

}  // namespace
}  // namespace quelmo::testing
