// The free-flight scene as the game runs it headless: the game's own engine set-up, the shipped
// content, a script holding W from 15 s to 35 s, and the helicopter's altitude read through a watch,
// as `quelmo --headless --scene emptyScene --script ... --watch Helicopter:KXHelicopterScript:altitude`.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/game.h"
#include "app/script.h"
#include "app/watch.h"
#include "helicopter/KXHeliDamageControl.h"
#include "helicopter/KXHelicopterScript.h"
#include "platform/input/input.h"
#include "platform/net/net_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera_component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {
namespace {

// The game's engine on the shipped content, playing `script` in "emptyScene"; errors are collected.
std::unique_ptr<Engine> freeFlight(const char* script, std::vector<std::string>& errors, bool touch = false,
                                   const char* scene = "emptyScene") {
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
  EXPECT_TRUE(engine->loadSceneNow(scene));
  return engine;
}

TEST(FreeFlightTest, TheIdleHelicopterClimbsWhileWIsHeldFrom15To35Seconds) {
  std::vector<std::string> errors;
  auto engine =
      freeFlight(R"([{"at": 15, "key": "W", "down": true}, {"at": 35, "key": "W", "down": false}])", errors);
  const app::Watch altitude{"Helicopter", "KXHelicopterScript", "altitude"};
  const app::Watch rotor{"Helicopter", "KXHelicopterScript", "rotor_Velocity"};
  std::vector<float> heights;  // one a second
  for (int second = 1; second <= 60; ++second) {
    while (engine->time() + 1e-9 < second) engine->step();
    heights.push_back(std::stof(app::watchValue(*engine, altitude)));
    if (second == 15) {
      EXPECT_GT(std::stof(app::watchValue(*engine, rotor)), 0.45f) << "settled near the hover speed (0.49)";
    }
  }
  EXPECT_LT(heights[14], 0.3f) << "on the pad until W";
  for (int s = 18; s < 35; ++s) EXPECT_GT(heights[s], heights[s - 1]) << "climbing at " << s + 1 << " s";
  EXPECT_GT(heights[34], 40.0f);
  EXPECT_LT(heights[59], 200.0f);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The newcomer's circuit, as the README tells it: wait for the rotor to spool up, hold W to lift off
// and climb, let go to hover, hold Up to fly forward, D to turn round, Up to fly back, then S to sink and
// let go a few units above the pad: it lifts off within 5 s of W and lands on the pad unbroken.
TEST(FreeFlightTest, ANewcomerFliesACircuitAndLandsOnThePad) {
  std::vector<std::string> errors;
  auto engine = freeFlight(R"([
      {"at": 15, "key": "W", "down": true}, {"at": 20, "key": "W", "down": false},
      {"at": 25, "key": "Up", "down": true}, {"at": 33, "key": "Up", "down": false},
      {"at": 40, "key": "D", "down": true}, {"at": 42.74, "key": "D", "down": false},
      {"at": 47, "key": "Up", "down": true}, {"at": 55, "key": "Up", "down": false},
      {"at": 62, "key": "S", "down": true}, {"at": 66, "key": "S", "down": false}])",
                           errors);
  SceneObject& heli = *engine->find("Helicopter");
  const auto& script = *heli.getComponent<TarnHeliproject::KXHelicopterScript>();
  const auto& body = *heli.getComponent<physics::Rigidbody>();
  auto horizontal = [&] {
    const Vec3 p = heli.transform().position();
    return std::hypot(p.x, p.z);
  };
  double liftoff = 0;
  float farthest = 0, highest = 0;
  while (engine->time() < 90) {
    engine->step();
    if (liftoff == 0 && script.altitude > 0.3f) liftoff = engine->time();
    farthest = std::max(farthest, horizontal());
    highest = std::max(highest, script.altitude);
    if (engine->time() > 23.9 && engine->time() < 24.0) {
      EXPECT_LT(std::fabs(body.velocity().y), 1.5f) << "settling into a hover after W";
    }
  }
  EXPECT_GT(liftoff, 15);
  EXPECT_LT(liftoff, 20) << "off the pad within 5 s of W";
  EXPECT_GT(highest, 8);
  EXPECT_GT(farthest, 30) << "a circuit, not a hop";
  EXPECT_LT(horizontal(), 6) << "down on the pad (7 units across its middle)";
  EXPECT_LT(script.altitude, 0.3f);
  EXPECT_LT(glm::length(body.velocity()), 0.1f) << "at rest";
  EXPECT_LT(angleBetween(kVecUp, heli.transform().up()), 5.0f) << "upright";
  EXPECT_FALSE(heli.getComponent<TarnHeliproject::KXHeliDamageControl>()->desroying) << "no wreck";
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

// Every helicopter scene shows the fuel alert: the single-player helicopter on the line its template
// carries, the shared world's helicopter on the scene's "textMessageFuelAlert"; hidden until then.
TEST(FreeFlightTest, TheFuelAlertShowsInEveryHelicopterScene) {
  for (const char* scene : {"emptyScene", "demo scene2"}) {
    SCOPED_TRACE(scene);
    std::vector<std::string> errors;
    auto engine = freeFlight("[]", errors, false, scene);
    TarnHeliproject::KXHelicopterScript* heli = nullptr;
    if (std::string(scene) == "emptyScene") {
      heli = engine->find("Helicopter")->getComponent<TarnHeliproject::KXHelicopterScript>();
    } else {
      auto& net = net::netOf(*engine);
      // The room service runs in the game's process; its replies take wall-clock time.
      const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!net.inRoom() && std::chrono::steady_clock::now() < give) {
        engine->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ASSERT_TRUE(net.inRoom());
      SceneObject* spawned = net.instantiate("VantroVehicles/KXHelicopterReal", Vec3(0, 1, 0), kQuatIdentity);
      ASSERT_NE(spawned, nullptr);
      heli = spawned->getComponent<TarnHeliproject::KXHelicopterScript>();
    }
    const double start = engine->time();
    while (engine->time() < start + 2.5) engine->step();  // the shared world looks it up after 1 s
    ui::Text* alert = heli->textMessageFuelAlert.get();
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->isActiveAndEnabled()) << "hidden while the tank is full";
    heli->fuel = 9.5f;
    heli->stopEngine = true;
    heli->rotor_Velocity = 0;
    engine->step();
    EXPECT_TRUE(alert->isActiveAndEnabled());
    EXPECT_EQ(alert->text, "!!! !!! !!! FUEL Alert : 9.5");
    const Vec2 at = alert->object().getComponent<ui::RectTransform>()->screenCenter();
    EXPECT_NEAR(at.x, 640, 1) << "in the middle of the screen's top, wherever the helicopter is";
    EXPECT_NEAR(at.y, 720 - 70, 1);
    // The world's helicopter camera rig comes with its vehicle selection; until then the helicopter's
    // camera switcher says the world has no follow camera, which this case does not need.
    std::erase_if(errors,
                  [](const std::string& e) { return e.find("no follow camera") != std::string::npos; });
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
}

// The view from below is framed and lies inside the screen, away from the touch controls on a phone;
// its frame shows exactly while the view does.
TEST(FreeFlightTest, TheViewFromBelowIsFramedInsideTheScreen) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    std::vector<std::string> errors;
    auto engine = freeFlight(
        R"([{"at": 1, "key": "H", "down": true}, {"at": 1.1, "key": "H", "down": false}])", errors, touch);
    SceneObject& below = *engine->find("Helicopter")->findChild("Camera_below");
    SceneObject& frame = *below.findChild("Frame");
    while (engine->time() < 0.5) engine->step();
    EXPECT_FALSE(below.activeInHierarchy());
    while (engine->time() < 1.5) engine->step();
    ASSERT_TRUE(below.activeInHierarchy());
    const render::Rect view = below.getComponent<Camera>()->pixelRect();
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    int bars = 0;
    for (SceneObject* bar : frame.children()) {
      if (bar->name().rfind("Bar", 0) != 0) continue;
      ASSERT_TRUE(bar->activeInHierarchy());
      ++bars;
      for (const Vec3& c : bar->getComponent<ui::RectTransform>()->worldCorners()) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        bottom = std::min(bottom, c.y);
        top = std::max(top, c.y);
      }
    }
    EXPECT_EQ(bars, 4);
    EXPECT_NEAR(left, view.x - 3, 0.01f);
    EXPECT_NEAR(right, view.x + view.width + 3, 0.01f);
    EXPECT_NEAR(bottom, view.y - 3, 0.01f);
    EXPECT_NEAR(top, view.y + view.height + 3, 0.01f);
    EXPECT_GE(left, 0);
    EXPECT_LE(right, 1280);
    EXPECT_GE(bottom, 0);
    EXPECT_LE(top, 720);
    if (touch) {
      // Clear of the power and roll buttons at the bottom right.
      EXPECT_GT(bottom, 390);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
}

// The start screen's helicopter does not stand still: its rotors turn from frame to frame.
TEST(FreeFlightTest, TheStartScreensHelicopterTurnsItsRotors) {
  std::vector<std::string> errors;
  auto engine = freeFlight("[]", errors, false, "StartScreen");
  engine->step();
  for (const char* rotor : {"Rotor", "Tail Rotor"}) {
    SCOPED_TRACE(rotor);
    SceneObject& o = *engine->find(rotor);
    const Quat before = o.transform().localRotation();
    engine->step();
    engine->step();
    EXPECT_GT(angleBetween(before, o.transform().localRotation()), 10.0f);
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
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
