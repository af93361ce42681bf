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
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {
namespace {

// The game's engine on the shipped content, playing `script` in "emptyScene"; errors are collected.
std::unique_ptr<Engine> freeFlight(const char* script, std::vector<std::string>& errors, bool touch = false) {
  const auto home = freshTestFolder();
  // The game keeps its preferences and data under these; keep them inside the case's folder.
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  app::Options o;
  o.headless = true;
  o.seed = 1;
  o.content = sourceContentFolder().string();
  o.touch = touch;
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

// A scripted drag on the touch joystick: the knob follows the finger and feeds the virtual axes while
// it moves, and the release centres both.
TEST(ScriptedDrag, TheTouchJoystickFollowsADragAndCentresOnRelease) {
  std::vector<std::string> errors;
  // The pad's centre lies 150 pixels in from the bottom left of the 1280x720 screen; 80 pixels is full
  // deflection. Right by 40, up by 60 (y grows downwards): half right, three quarters up.
  auto engine = freeFlight(R"([{"at": 1, "drag": "Joystick", "by": [40, -60], "over": 1}])", errors, true);
  Input& in = inputOf(*engine);
  while (engine->time() < 1.55) engine->step();
  EXPECT_NEAR(in.virtualAxis("Horizontal"), 0.55f * 0.5f, 0.05f) << "half way through the move";
  EXPECT_NEAR(in.virtualAxis("Vertical"), 0.55f * 0.75f, 0.05f);
  while (engine->time() < 1.97) engine->step();
  EXPECT_NEAR(in.virtualAxis("Horizontal"), 0.5f, 0.03f);
  EXPECT_NEAR(in.virtualAxis("Vertical"), 0.75f, 0.03f);
  while (engine->time() < 2.1) engine->step();
  EXPECT_FLOAT_EQ(in.virtualAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(in.virtualAxis("Vertical"), 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The instrument panel drags by its title bar: its pivot ends under the point where the pointer let go.
TEST(ScriptedDrag, TheInstrumentPanelMovesByItsTitleBar) {
  std::vector<std::string> errors;
  auto engine = freeFlight(R"([{"at": 1, "drag": "Title", "by": [300, 120], "over": 0.5}])", errors);
  std::vector<std::string> lines;
  engine->log().setListener([&](const LogEntry& e) {
    if (e.text.find("drag") != std::string::npos) lines.push_back(e.text);
  });
  while (engine->time() < 0.9) engine->step();
  SceneObject* panel = engine->find("InstrumentPanel");
  SceneObject* title = engine->find("Title");
  ASSERT_TRUE(panel && title);
  const Vec2 pressed = title->getComponent<ui::RectTransform>()->screenCenter();
  const Vec3 before = panel->transform().position();
  while (engine->time() < 2) engine->step();
  const Vec3 after = panel->transform().position();
  EXPECT_GT(glm::distance(Vec2(after), Vec2(before)), 200.0f);
  EXPECT_NEAR(after.x, pressed.x + 300, 1);
  EXPECT_NEAR(after.y, pressed.y - 120, 1) << "screen y grows upwards";
  EXPECT_EQ(lines, (std::vector<std::string>{"Got end drag"}));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(ScriptedDrag, BadDragsAreNamed) {
  struct Case {
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {R"([{"at": 1, "drag": "Joystick"}])", "a drag needs \"by\""},
      {R"([{"at": 1, "drag-at": [10], "by": [1, 1]}])", "\"drag-at\" must be [x, y]"},
      {R"([{"at": 1, "drag": "Title", "by": [1, 1], "over": -1}])", "\"over\" must be"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(app::parseScript(nlohmann::json::parse(c.script), error)) << c.script;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::vector<std::string> errors;
  auto engine = freeFlight(R"([{"at": 0.5, "drag": "NoSuchWidget", "by": [1, 1]},
                               {"at": 0.5, "drag-at": [5000, 10], "by": [1, 1]}])",
                           errors);
  while (engine->time() < 1) engine->step();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "script: drag: no active object \"NoSuchWidget\"");
  EXPECT_NE(errors[1].find("off the 1280x720 screen"), std::string::npos) << errors[1];
}

}  // namespace
}  // namespace quelmo::testing
