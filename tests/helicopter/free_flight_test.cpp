// The free-flight scene as the game runs it headless: the game's own engine set-up, the shipped
// content, a script holding W from 15 s to 55 s, and the helicopter's altitude read through a watch,
// as `quelmo --headless --scene emptyScene --script ... --watch Helicopter:KXHelicopterScript:altitude`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/script.h"
#include "app/watch.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {
namespace {

TEST(FreeFlightTest, TheIdleHelicopterClimbsWhileWIsHeldFrom15To55Seconds) {
  const auto home = freshTestFolder();
  // The game keeps its preferences and data under these; keep them inside the case's folder.
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  app::Options o;
  o.headless = true;
  o.seed = 1;
  o.content = sourceContentFolder().string();
  auto engine = app::makeGameEngine(o, false);
  std::vector<std::string> errors;
  engine->log().setListener([&](const LogEntry& e) {
    if (e.level == LogLevel::Error) errors.push_back(e.text);
  });
  std::string error;
  auto script = app::parseScript(nlohmann::json::parse(R"([{"at": 15, "key": "W", "down": true},
                                                           {"at": 55, "key": "W", "down": false}])"),
                                 error);
  ASSERT_TRUE(script) << error;
  engine->addSystemFirst(std::make_unique<app::ScriptPlayer>(*engine, *script));
  ASSERT_TRUE(engine->loadSceneNow("emptyScene"));

  const app::Watch altitude{"Helicopter", "KXHelicopterScript", "altitude"};
  const app::Watch rotor{"Helicopter", "KXHelicopterScript", "rotor_Velocity"};
  std::vector<float> heights;  // one a second
  for (int second = 1; second <= 60; ++second) {
    while (engine->time() + 1e-9 < second) engine->step();
    heights.push_back(std::stof(app::watchValue(*engine, altitude)));
    if (second == 15) {
      EXPECT_GT(std::stof(app::watchValue(*engine, rotor)), 0.95f) << "settled near the hover speed (0.981)";
    }
  }
  EXPECT_LT(heights[14], 0.3f) << "on the pad until W";
  for (int s = 20; s < 55; ++s) EXPECT_GT(heights[s], heights[s - 1]) << "climbing at " << s + 1 << " s";
  EXPECT_GT(heights[54], 40.0f);
  EXPECT_LT(heights[59], 200.0f);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace quelmo::testing
