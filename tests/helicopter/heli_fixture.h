#pragma once

// Real engines on real content for the helicopter tests: a content folder of its own per case holding a
// copy of the shipped templates and input axes, a one-scene build list, real physics and audio.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "helicopter/KXHelicopterScript.h"
#include "helicopter/helicopter.h"
#include "lobby/lobby.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/net/net_system.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_types.h"
#include "tests/support/engine_lookup.h"
#include "tests/support/test_paths.h"
#include "weapons/weapons.h"

namespace quelmo::testing {

// Records the named messages of the helicopter that have no receiver in this folder.
class MessageLog : public Behaviour {
 public:
  static constexpr const char* kTypeName = "MessageLog";
  static void reflect(TypeBuilder<MessageLog>& t) {
    t.op("changeCameraBeforeDIE", &MessageLog::changeCameraBeforeDIE);
  }
  int cameraHandOvers = 0;
  void changeCameraBeforeDIE() { ++cameraHandOvers; }
};

// A floor whose top face lies at y = 0.
inline const std::string kGround =
    R"({"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]})";

// The level's shared follow camera, which every helicopter scene has: the helicopters' camera switcher
// finds it by name (and reports a scene without one).
inline const std::string kFollowCamera =
    R"({"name": "SharedCameraFollow", "position": [0, 8, -20], "components": [
        {"type": "Camera"}, {"type": "NewSmoothFollow"}]})";

// A placed copy of a shipped helicopter template.
inline std::string heliAt(const std::string& name, Vec3 p, const std::string& tmpl = "Heli/KXHelicopterSP") {
  return R"({"name": ")" + name + R"(", "template": ")" + tmpl + R"(", "position": [)" + std::to_string(p.x) +
         ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]}";
}

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class HeliFixture : public ::testing::Test {
 protected:
  HeliFixture() {
    physics::registerTypes(*registry);
    audio::registerTypes(*registry);
    common::registerTypes(*registry);
    helicopter::registerTypes(*registry);
    weapons::registerTypes(*registry);
    lobby::registerTypes(*registry);  // the networked template carries a name tag
    render::registerTypes(*registry);
    ui::registerTypes(*registry);
    net::registerTypes(*registry);
    registry->add<MessageLog>();
    std::filesystem::copy(sourceContentFolder() / "resources", dir / "resources",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(sourceContentFolder() / "input.json", dir / "input.json");
  }
  ~HeliFixture() override { ui::Gui::setChatOpen(false); }

  // Loads a scene whose "objects" array is `objects` (JSON text). Nothing has run a frame yet, so a test
  // may change fields before the first onStart.
  Engine& load(const std::string& objects, double frameStep = 1.0 / 60.0) {
    writeFile(dir / "scenes" / "Test.json", R"({"objects": )" + objects + "}");
    return start("Test", frameStep);
  }
  Engine& start(const std::string& scene, double frameStep) {
    writeFile(dir / "build.json", R"({"scenes": [")" + scene + R"("]})");
    EngineConfig c;
    c.name = "test";
    c.registry = registry;
    c.seed = 1;
    c.captureLog = true;
    c.frameStep = frameStep;
    c.touch = touch;
    c.contentDir = dir;
    c.dataDir = dir / "data";
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    physics::installPhysics(*engine);
    audio::installAudio(*engine);
    std::vector<std::string> problems;
    inputOf(*engine).loadAxes(dir / "input.json", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(engine->loadSceneNow(scene));
    expectNoErrors();
    return *engine;
  }

  void expectNoErrors() const { testing::expectNoErrors(*engine); }
  SceneObject& obj(const std::string& name) const { return objectNamed(*engine, name); }
  template <class T>
  T& get(const std::string& name) const {
    return componentOf<T>(*engine, name);
  }
  TarnHeliproject::KXHelicopterScript& heli(const std::string& name = "Heli") const {
    return get<TarnHeliproject::KXHelicopterScript>(name);
  }
  physics::Rigidbody& body(const std::string& name = "Heli") const { return get<physics::Rigidbody>(name); }
  Input& input() const { return inputOf(*engine); }
  void steps(int n) const {
    for (int i = 0; i < n; ++i) engine->step();
  }
  // Frames until game time has reached `seconds`.
  void runUntil(double seconds) const {
    while (engine->time() + 1e-9 < seconds) engine->step();
  }
  // Gravity off, at rest, so a test sets the scene without the helicopter falling.
  void floatInAir(const std::string& name = "Heli") const {
    auto& b = body(name);
    b.useGravity = false;
    b.applySettings();
  }

  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::filesystem::path dir = freshTestFolder();
  bool touch = false;  // the engine takes the touch variant of content values (as `quelmo --touch`)
  std::unique_ptr<Engine> engine;
};

}  // namespace quelmo::testing
