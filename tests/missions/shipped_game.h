#pragma once

// The game's own engine set-up on the shipped content, headless, with a script of timed actions: what
// the tests of the shipped scenes play.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/script.h"
#include "platform/core/engine.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

// The game's engine on the shipped content, `scene` loaded, `script` playing; errors are collected.
struct Game {
  std::unique_ptr<Engine> engine;
  std::vector<std::string> errors;
  std::vector<std::string> lines;  // the whole log

  explicit Game(const std::string& scene, const std::string& script = "[]", bool touch = false,
                double dt = 1.0 / 50.0) {
    const auto home = freshTestFolder();
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    app::Options o;
    o.headless = true;
    o.seed = 3;
    o.dt = dt;
    o.touch = touch;
    o.content = sourceContentFolder().string();
    engine = app::makeGameEngine(o, false);
    engine->log().setListener([this](const LogEntry& e) {
      lines.push_back(e.text);
      if (e.level == LogLevel::Error) errors.push_back(e.text);
    });
    std::string error;
    auto actions = app::parseScript(nlohmann::json::parse(script), error);
    EXPECT_TRUE(actions) << error;
    if (actions) engine->addSystemFirst(std::make_unique<app::ScriptPlayer>(*engine, *actions));
    EXPECT_TRUE(engine->loadSceneNow(scene));
  }
  void runTo(double seconds) {
    while (engine->clockTime() + 1e-9 < seconds && !engine->quitRequested()) engine->step();
  }
  // Runs until the scene is `name` or `seconds` have passed.
  void runUntilScene(const std::string& name, double seconds) {
    const double end = engine->clockTime() + seconds;
    while (engine->sceneName() != name && engine->clockTime() < end) engine->step();
  }
  SceneObject* find(const std::string& name) const { return engine->find(name); }
  size_t logged(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
  std::string allErrors() const {
    std::string s;
    for (const auto& e : errors) s += e + "\n";
    return s;
  }
};

}  // namespace quelmo::testing
