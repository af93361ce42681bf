// The free-flight scene as the game runs it headless: the game's own engine set-up, the shipped
// content, a script holding W from 15 s to 55 s, and the helicopter's altitude read through a watch,
// as `quelmo --headless --scene emptyScene --script ... --watch Helicopter:KXHelicopterScript:altitude`.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/script.h"
#include "app/watch.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {
namespace {

// The game's engine on the shipped content, playing `script` in "emptyScene"; errors are collected.
std::unique_ptr<Engine> freeFlight(const char* script, std::vector<std::string>& errors) {
  const auto home = freshTestFolder();
  // The game keeps its preferences and data under these; keep them inside the case's folder.
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  app::Options o;
  o.headless = true;
  o.seed = 1;
  o.content = sourceContentFolder().string();
  auto engine = app::makeGameEngine(o, false);
  engine->log().setListener([&errors](const LogEntry& e) {
    if (e.level == LogLevel::Error) errors.push_back(e.text);
  });
  std::string error;
  auto actions = app::parseScript(nlohmann::json::parse(script), error);
  EXPECT_TRUE(actions) << error;
  if (actions) engine->addSystemFirst(std::make_unique<app::ScriptPlayer>(*engine, *actions));
  EXPECT_TRUE(engine->loadSceneNow("emptyScene"));
  return engine;
}

TEST(FreeFlightTest, TheIdleHelicopterClimbsWhileWIsHeldFrom15To55Seconds) {
  std::vector<std::string> errors;
  auto engine =
      freeFlight(R"([{"at": 15, "key": "W", "down": true}, {"at": 55, "key": "W", "down": false}])", errors);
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

// Held roll banks the helicopter and its levelling brings it back; it must never roll over.
TEST(FreeFlightTest, HeldRollBanksAndLevelsAgainWithoutRollingOver) {
  for (const char* key : {"Right", "Left"}) {
    SCOPED_TRACE(key);
    const std::string script = std::string(R"([{"at": 14, "key": "W", "down": true},
        {"at": 24, "key": "W", "down": false}, {"at": 30, "key": ")") +
                               key + R"(", "down": true}, {"at": 31.5, "key": ")" + key +
                               R"(", "down": false}])";
    std::vector<std::string> errors;
    auto engine = freeFlight(script.c_str(), errors);
    const app::Watch bank{"Helicopter", "KXHelicopterScript", "airplaneanglez"};
    const app::Watch altitude{"Helicopter", "KXHelicopterScript", "altitude"};
    auto bankDegrees = [&] {
      const float z = std::stof(app::watchValue(*engine, bank));
      return z > 180.0f ? z - 360.0f : z;
    };
    float most = 0;
    while (engine->time() < 30.0) engine->step();
    ASSERT_GT(std::stof(app::watchValue(*engine, altitude)), 5.0f) << "airborne before the roll";
    while (engine->time() < 35.0) {
      engine->step();
      most = std::max(most, std::fabs(bankDegrees()));
      ASSERT_GT(std::stof(app::watchValue(*engine, altitude)), 3.0f) << "fell at " << engine->time() << " s";
    }
    EXPECT_GT(most, 10.0f) << "the roll input banks it";
    EXPECT_LT(most, 60.0f) << "a second and a half of roll must not turn it over";
    EXPECT_LT(std::fabs(bankDegrees()), 5.0f) << "level again";
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
}

}  // namespace
}  // namespace quelmo::testing
