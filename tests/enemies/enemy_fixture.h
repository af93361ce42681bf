#pragma once

// Real engines on the shipped enemy templates: a content folder of its own per case holding a copy of
// the shipped resources, a one-scene build list, real physics, navigation and audio, 50 frames a second
// (one physics step a frame).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "enemies/enemies.h"
#include "helicopter/helicopter.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/core/engine.h"
#include "platform/nav/nav_mesh_system.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/ui_types.h"
#include "weapons/weapons.h"
#include "tests/support/engine_lookup.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

// Records the named messages that reach its object: the damage messages and the mission's report.
class DamageLog : public Behaviour {
 public:
  static constexpr const char* kTypeName = "DamageLog";
  static void reflect(TypeBuilder<DamageLog>& t) {
    t.op("applyDamage", &DamageLog::applyDamage);
    t.op("gotEnemyDie", &DamageLog::gotEnemyDie);
    t.op("changeCameraBeforeDIE", &DamageLog::changeCameraBeforeDIE);
  }
  std::vector<float> damage;
  std::vector<std::string> deaths;
  int cameraHandOvers = 0;
  void applyDamage(float d) { damage.push_back(d); }
  void gotEnemyDie(std::string name) { deaths.push_back(std::move(name)); }
  void changeCameraBeforeDIE() { ++cameraHandOvers; }
};

inline std::string vec(Vec3 p) {
  return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
}

// A placed copy of a template.
inline std::string placed(const std::string& name, const std::string& tmpl, Vec3 p,
                          const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "template": ")" + tmpl + R"(", "position": )" + vec(p) + extra + "}";
}

// A tagged box that receives and records messages.
inline std::string dummy(const std::string& name, const std::string& tag, Vec3 p, Vec3 size = {2, 2, 2}) {
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": )" + vec(p) +
         R"(, "components": [{"type": "BoxCollider", "fields": {"size": )" + vec(size) +
         R"(}}, {"type": "DamageLog"}]})";
}

inline const std::string kGameController =
    R"({"name": "GameController", "tag": "GameController", "components": [{"type": "DamageLog"}]})";

class EnemyFixture : public ::testing::Test {
 protected:
  EnemyFixture() {
    physics::registerTypes(*registry);
    audio::registerTypes(*registry);
    render::registerTypes(*registry);
    ui::registerTypes(*registry);
    anim::registerTypes(*registry);
    nav::registerTypes(*registry);
    common::registerTypes(*registry);
    helicopter::registerTypes(*registry);
    weapons::registerTypes(*registry);
    enemies::registerTypes(*registry);
    registry->add<DamageLog>();
    std::filesystem::copy(sourceContentFolder() / "resources", dir / "resources",
                          std::filesystem::copy_options::recursive);
  }

  // Loads a scene of `objects` (a JSON array's text); nothing has run yet.
  Engine& load(const std::string& objects) {
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Test.json") << R"({"objects": )" << objects << "}";
    std::ofstream(dir / "build.json") << R"({"scenes": ["Test"]})";
    EngineConfig c;
    c.name = "test";
    c.registry = registry;
    c.seed = seed;
    c.captureLog = true;
    c.frameStep = 0.02;
    c.contentDir = dir;
    c.dataDir = dir / "data";
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    physics::installPhysics(*engine);
    nav::installNavigation(*engine);
    audio::installAudio(*engine);
    EXPECT_TRUE(engine->loadSceneNow("Test"));
    return *engine;
  }

  void expectNoErrors() const { testing::expectNoErrors(*engine); }
  SceneObject& obj(const std::string& name) const { return objectNamed(*engine, name); }
  template <class T>
  T& get(const std::string& name) const {
    return componentOf<T>(*engine, name);
  }
  // A named message from outside the frame loop, with the engine current.
  void send(const std::string& name, const std::string& op, const Value& arg) const {
    Engine::Scope scope(*engine);
    obj(name).sendMessage(op, arg);
  }
  bool exists(const std::string& name) const { return engine->find(name) != nullptr; }
  void steps(int n) const {
    for (int i = 0; i < n; ++i) engine->step();
  }
  // Frames until game time has reached `seconds`.
  void runUntil(double seconds) const {
    while (engine->time() + 1e-9 < seconds) engine->step();
  }
  template <class T>
  size_t count() const {
    return engine->findObjectsOfType<T>().size();
  }

  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::filesystem::path dir = freshTestFolder();
  uint64_t seed = 1;
  std::unique_ptr<Engine> engine;
};

}  // namespace quelmo::testing
