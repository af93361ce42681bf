#pragma once

// Real engines on real content for the physics, navigation and common tests: a content folder of its own
// per case, a one-scene build list, the physics components registered, one physics step per frame.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/content_scenes.h"
#include "tests/support/engine_lookup.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

// Records the physics hooks its object receives.
class HitLog : public Behaviour {
 public:
  static constexpr const char* kTypeName = "HitLog";
  static void reflect(TypeBuilder<HitLog>&) {}
  std::vector<ContactInfo> contacts;
  int contactEnds = 0;
  std::vector<std::string> triggers;  // "enter Other" / "exit Other", by the other collider's object
  void onContact(const ContactInfo& c) override { contacts.push_back(c); }
  void onContactEnd(const ContactInfo&) override { ++contactEnds; }
  void onTriggerEnter(Component& other) override { triggers.push_back("enter " + other.object().name()); }
  void onTriggerExit(Component& other) override { triggers.push_back("exit " + other.object().name()); }
};

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() {
    physics::registerTypes(*registry);
    registry->add<HitLog>();
  }

  // Loads a scene whose "objects" array is `objects` (JSON text) and runs its first frame (t = 0, no
  // physics step yet); every later step() runs exactly one physics step.
  Engine& load(const std::string& objects, const std::string& name = "Test", bool clean = true) {
    writeFile(dir / "build.json", R"({"scenes": [")" + name + R"("]})");
    writeFile(dir / "scenes" / (name + ".json"), R"({"objects": )" + objects + "}");
    EngineConfig c;
    c.name = "test";
    c.registry = registry;
    c.seed = 1;
    c.captureLog = true;
    c.frameStep = 0.02;
    c.contentDir = dir;
    c.dataDir = dir / "data";
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    physics::installPhysics(*engine);
    prepare(*engine);
    EXPECT_TRUE(engine->loadSceneNow(name));
    engine->step();
    if (clean) expectNoErrors();
    return *engine;
  }

  // Systems a suite needs before the scene loads.
  virtual void prepare(Engine&) {}

  void expectNoErrors() const { testing::expectNoErrors(*engine); }
  SceneObject& obj(const std::string& name) const { return objectNamed(*engine, name); }
  template <class T>
  T& get(const std::string& name) const {
    return componentOf<T>(*engine, name);
  }
  physics::PhysicsSystem& physics() const { return physics::physicsOf(*engine); }
  // The object a default ray reports, or null when it hits nothing.
  SceneObject* hitObject(Vec3 from, Vec3 direction = kVecDown) const {
    auto hit = physics().raycast(from, direction);
    return hit ? hit->object : nullptr;
  }
  void steps(int n) const {
    for (int i = 0; i < n; ++i) engine->step();
  }

  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::filesystem::path dir = freshTestFolder();
  std::unique_ptr<Engine> engine;
};

}  // namespace quelmo::testing
