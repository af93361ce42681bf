// The demo menu and its scenes in the game's window under a (virtual) display: one run clicks each
// card at its place on the screen, takes a screenshot of the scene it opened, pauses it with Escape
// and clicks DEMO MENU to come back. The scenes load in the order of the clicks, and each screenshot
// shows its own scene: not blank, unlike the others, with the marks of that scene where they belong.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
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

// Distinct colours (channels in steps of 16) in a rectangle from the top left, every `step` pixels.
size_t colourCount(const render::Image& image, int x0, int y0, int x1, int y1, int step = 4) {
  std::set<uint32_t> colours;
  for (int y = y0; y < y1; y += step)
    for (int x = x0; x < x1; x += step) {
      const uint8_t* p = image.pixel(x, y);
      colours.insert(uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4));
    }
  return colours.size();
}

double brightness(const render::Image& image, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; y += 4)
    for (int x = x0; x < x1; x += 4, ++n) {
      const uint8_t* p = image.pixel(x, y);
      sum += (p[0] + p[1] + p[2]) / 3.0;
    }
  return n ? sum / n : 0;
}

// Mean difference of the two pictures per channel, 0..255.
double difference(const render::Image& a, const render::Image& b) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < a.height; y += 6)
    for (int x = 0; x < a.width; x += 6, ++n) {
      const uint8_t *p = a.pixel(x, y), *q = b.pixel(x, y);
      sum += (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2])) / 3.0;
    }
  return sum / n;
}

bool darkNavy(const uint8_t* p) {
  return p[2] >= p[0] && p[0] < 60 && p[1] < 70 && p[2] < 90;
}

TEST(MissionsSmoke, TheMenusCardsLeadToTheirScenesAndEachSceneLooksItsOwn) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run through tests/support/with-xvfb)";
  const auto dir = freshTestFolder();
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  // Cards on the menu's left panel, centres from the top left; the pause card's DEMO MENU button.
  struct Visit {
    const char* shot;
    float cardY;
    const char* scene;
  };
  const Visit visits[] = {
      {"mission", 198, "DemoHeliScene"},
      {"flak", 384, "DemoHeliVsFlak"},
      {"side", 322, "DemoHeliScene2D"},
      {"flypast", 446, "fakeHeliScene"},
      {"free", 508, "emptyScene"},
      {"cube", 260, "DemoHeliScene"},
      {"online", 570, "demoMultiplayerMainMenu"},
  };
  std::string script = "[";
  std::string shots = " --screenshot 2:'" + (dir / "menu.png").string() + "'";
  double t = 2.5;
  std::vector<std::string> expected = {"Menu"};
  for (const Visit& v : visits) {
    char entry[512];
    std::snprintf(entry, sizeof entry, R"(%s{"at": %.2f, "click-at": [285, %.0f]})", t == 2.5 ? "" : ", ", t,
                  v.cardY);
    script += entry;
    shots += " --screenshot " + std::to_string(t + 3.0) + ":'" +
             (dir / (std::string(v.shot) + ".png")).string() + "'";
    expected.push_back(v.scene);
    if (std::string(v.scene) == "demoMultiplayerMainMenu") {
      std::snprintf(entry, sizeof entry, R"(, {"at": %.2f, "click-at": [170, 656]})", t + 3.5);  // BACK
      script += entry;
    } else {
      if (std::string(v.shot) == "mission")
        shots += " --screenshot " + std::to_string(t + 4.0) + ":'" + (dir / "paused.png").string() + "'";
      std::snprintf(
          entry, sizeof entry,
          R"(, {"at": %.2f, "key": "Escape", "down": true}, {"at": %.2f, "key": "Escape", "down": false},
                       {"at": %.2f, "click-at": [640, 380]})",
          t + 3.5, t + 3.6, t + 4.5);
      script += entry;
    }
    expected.push_back("Menu");
    t += 6.0;
  }
  script += "]";
  std::ofstream(dir / "clicks.json") << script;
  const GameRun run = runGame("--scene Menu --seconds " + std::to_string(t) + " --script '" +
                              (dir / "clicks.json").string() + "'" + shots);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("running headless"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("not taken"), std::string::npos) << run.output;

  // The scenes loaded, in the order of the clicks.
  std::vector<std::string> loaded;
  for (size_t at = 0; (at = run.output.find("Loaded scene \"", at)) != std::string::npos;) {
    at += 14;
    loaded.push_back(run.output.substr(at, run.output.find('"', at) - at));
  }
  EXPECT_EQ(loaded, expected) << run.output;

  std::map<std::string, render::Image> images;
  for (const char* name :
       {"menu", "mission", "paused", "flak", "side", "flypast", "free", "cube", "online"}) {
    std::string error;
    auto image = render::loadImage(dir / (std::string(name) + ".png"), &error);
    ASSERT_TRUE(image) << name << ": " << error;
    ASSERT_EQ(image->width, 1280);
    ASSERT_EQ(image->height, 720);
    EXPECT_GE(colourCount(*image, 0, 0, 1280, 720, 8), 24u) << name << " is not blank";
    images.emplace(name, std::move(*image));
  }
  // Each scene unlike every other (the two mission runs differ only in the helicopter model).
  for (auto a = images.begin(); a != images.end(); ++a)
    for (auto b = std::next(a); b != images.end(); ++b) {
      if ((a->first == "mission" && b->first == "cube") || (a->first == "cube" && b->first == "mission"))
        continue;
      if (a->first == "paused" || b->first == "paused") continue;
      EXPECT_GT(difference(a->second, b->second), 8.0) << a->first << " looks like " << b->first;
    }

  const render::Image& menu = images.at("menu");
  EXPECT_TRUE(darkNavy(menu.pixel(470, 100))) << "the menu's panel";
  EXPECT_GE(colourCount(menu, 70, 200, 500, 600), 12u) << "cards with titles and captions";
  EXPECT_GT(brightness(menu, 700, 100, 1200, 500), brightness(menu, 70, 600, 500, 700) + 30)
      << "the hills and sky behind the panel";
  for (const char* name : {"mission", "flak", "side", "free", "cube"}) {
    EXPECT_GE(colourCount(images.at(name), 10, 40, 470, 350, 2), 40u) << name << ": the instrument panel";
    // Sky at the top right, but in the valley, whose ridge rises there.
    const uint8_t* sky = images.at(name).pixel(1000, 25);
    if (std::string(name) != "flak") {
      EXPECT_GT(sky[2], sky[0] + 20) << name << ": sky above the horizon";
    }
  }
  EXPECT_LT(brightness(images.at("paused"), 0, 0, 1280, 720),
            brightness(images.at("mission"), 0, 0, 1280, 720) * 0.75)
      << "the pause menu dims the game";
  EXPECT_TRUE(darkNavy(images.at("paused").pixel(640, 300))) << "the pause card";
  EXPECT_GE(colourCount(images.at("flypast"), 40, 600, 560, 680, 2), 8u) << "the fly-past's caption";
  EXPECT_TRUE(darkNavy(images.at("online").pixel(60, 300))) << "the online page";
  EXPECT_GE(colourCount(images.at("online"), 300, 60, 980, 140, 2), 6u) << "its heading";
}

}  // namespace
}  // namespace quelmo::testing
