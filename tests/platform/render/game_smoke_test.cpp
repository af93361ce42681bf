// The game executable itself: the sample scene in a window under a (virtual) display, and headless, each
// saving a --screenshot that is then read back.

#include "platform/render/image.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace quelmo::render {
namespace {

// The exit code stays -1 if the pipe cannot be opened or the shell does not exit normally, so
// neither case can pass for the 0 or 2 the tests expect.
struct GameRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// The command goes through the shell, and the arguments are pasted in as they are, so callers must
// put quotes around paths themselves.
GameRun runGame(const std::string& arguments) {
  GameRun run;
  std::string command = std::string("'") + QUELMO_EXE + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // The output has been read to its end by now, so the game cannot block on a full pipe. pclose
  // waits for the process and returns a wait status, which has to be unpacked to get the exit
  // code.
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Distinct colours on a coarse grid, each channel in steps of 16.
size_t colourCount(const Image& image) {
  std::set<uint32_t> colours;
  for (int y = 0; y < image.height; y += 8)
    for (int x = 0; x < image.width; x += 8) {
      const uint8_t* p = image.pixel(x, y);
      // Keeps the top four bits of each channel and packs them into a 12-bit key: (255, 128, 16)
      // becomes 0xF81. Small differences in shading therefore mostly count as one colour.
      colours.insert(uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4));
    }
  return colours.size();
}

TEST(GameSmoke, TheWindowShowsTheSampleScene) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
  auto shot = testing::freshTestFolder() / "sample.png";
  GameRun run = runGame("--scene sample --seconds 1.2 --screenshot 1:'" + shot.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Exit code 0 alone would not show that a window was used, so the headless message must be
  // absent too.
  EXPECT_EQ(run.output.find("running headless"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Saved screenshot " + shot.string()), std::string::npos) << run.output;
  std::string error;
  auto image = loadImage(shot, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 1280);
  EXPECT_EQ(image->height, 720);
  EXPECT_GE(colourCount(*image), 8u) << "sky, ground, lit and shaded props: not a blank picture";
  // Both samples lie in the middle column, ten rows from the top and the bottom edge of the 720.
  const uint8_t* sky = image->pixel(640, 10);
  const uint8_t* ground = image->pixel(640, 710);
  EXPECT_GT(sky[2], sky[0]) << "blue sky at the top";
  EXPECT_GT(ground[1], ground[0]) << "green ground at the bottom";
  EXPECT_GT(ground[1], ground[2]);
}

TEST(GameSmoke, HeadlessScreenshotsAndBadRequests) {
  auto folder = testing::freshTestFolder();
  auto shot = folder / "headless.png";
  auto late = folder / "late.png";
  // The run lasts 0.5 s, so the shot at 0.25 s falls due and the one at 2 s does not. The missed
  // shot is reported, but the exit code is still 0.
  GameRun run = runGame("--headless --fast --scene sample --seconds 0.5 --screenshot 0.25:'" + shot.string() +
                    "' --screenshot 2:'" + late.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Saved screenshot " + shot.string()), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--screenshot 2:" + late.string() + " not taken"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(late));
  auto image = loadImage(shot);
  ASSERT_TRUE(image);
  EXPECT_EQ(colourCount(*image), 1u) << "headless: the camera's clear colour only";
  const uint8_t* p = image->pixel(0, 0);
  // A single colour could also be the black of a picture nobody drew to; a sum above zero rules
  // that out.
  EXPECT_GT(int(p[0]) + p[1] + p[2], 0) << "a camera drew";

  // Each request is wrong in its own way: another file type, a negative time, a time that is no
  // number, no file part at all, and an empty file name. All must end with the same message and
  // exit code 2.
  for (const char* bad : {"1:shot.jpg", "-1:shot.png", "soon:shot.png", "2.5", "3:"}) {
    GameRun refused = runGame(std::string("--headless --screenshot '") + bad + "'");
    EXPECT_EQ(refused.exitCode, 2) << bad;
    EXPECT_NE(refused.output.find("--screenshot: expected SECONDS:FILE.png"), std::string::npos) << refused.output;
  }
}

}  // namespace
}  // namespace quelmo::render
