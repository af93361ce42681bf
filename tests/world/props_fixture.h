#pragma once

// The shipped prop templates (content/resources/Props) in small scenes of a test's own content folder:
// real physics, audio on the loopback device, the headless renderer and interface, 50 frames a second.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "helicopter/helicopter.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/core/engine.h"
#include "platform/net/net_system.h"
#include "platform/packages/packages.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/ui_types.h"
#include "tests/support/engine_lookup.h"
#include "tests/support/test_paths.h"
#include "world/world.h"

namespace quelmo::testing {

inline std::shared_ptr<TypeRegistry> propTypes() {
  auto registry = std::make_shared<TypeRegistry>();
  net::registerTypes(*registry);
  render::registerTypes(*registry);
  physics::registerTypes(*registry);
  audio::registerTypes(*registry);
  packages::registerTypes(*registry);
  ui::registerTypes(*registry);
  helicopter::registerTypes(*registry);
  world::registerTypes(*registry);
  return registry;
}

// A content folder holding the shipped resources, handling presets and input axes, and one scene.
inline std::filesystem::path propContent(const std::string& objects) {
  const std::filesystem::path dir = freshTestFolder();
  const std::filesystem::path shipped = sourceContentFolder();
  std::filesystem::copy(shipped / "resources", dir / "resources", std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(shipped / "handling.json", dir / "handling.json");
  std::filesystem::copy_file(shipped / "input.json", dir / "input.json");
  writeTextFile(dir / "scenes" / "Props.json", "{\"objects\": " + objects + "}");
  writeTextFile(dir / "build.json", R"({"scenes": ["Props"]})");
  return dir;
}

class PropsFixture : public ::testing::Test {
 protected:
  Engine& load(const std::string& objects) {
    EngineConfig c;
    c.name = "props";
    c.registry = propTypes();
    c.seed = 3;
    c.captureLog = true;
    c.headless = true;
    c.frameStep = 0.02;
    c.contentDir = propContent(objects);
    c.configDir = c.contentDir / "config";
    c.dataDir = c.contentDir / "data";
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    render::installRender(*engine, true);
    ui::installGui(*engine);
    physics::installPhysics(*engine);
    audio::installAudio(*engine);
    EXPECT_TRUE(engine->loadSceneNow("Props"));
    return *engine;
  }

  SceneObject& obj(const std::string& name) const { return objectNamed(*engine, name); }
  template <class T>
  T& get(const std::string& name) const {
    return componentOf<T>(*engine, name);
  }
  // Steps until game time has reached `seconds`, calling `each` after every frame.
  void runUntil(double seconds, const std::function<void()>& each = {}) const {
    while (engine->time() + 1e-9 < seconds) {
      engine->step();
      if (each) each();
    }
  }
  // Runs `f` with the engine current, as a hook would.
  void withEngine(const std::function<void()>& f) const {
    Engine::Scope scope(*engine);
    f();
  }

  std::unique_ptr<Engine> engine;
};

}  // namespace quelmo::testing
