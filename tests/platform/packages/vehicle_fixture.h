#pragma once

// Real engines on the shipped vehicle templates: a content folder of its own per case (a copy of the
// templates, sounds and input axes), the game's whole registry, real physics and audio, one physics step
// per frame. Vehicles are driven through the same named axes the keys and touch pedals feed.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/registry.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/packages/bike_controller.h"
#include "platform/packages/car_camera.h"
#include "platform/packages/car_controller.h"
#include "platform/packages/handling.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/gui.h"
#include "tests/support/engine_lookup.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

// A flat floor whose top lies at y = 0, 12 km across.
inline const std::string kFlatGround =
    R"({"name": "Ground", "position": [0, -1, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [12000, 2, 12000]}}]})";

inline std::string placed(const std::string& name, const std::string& tmpl, Vec3 p, float yaw = 0) {
  return R"({"name": ")" + name + R"(", "template": "VantroVehicles/)" + tmpl + R"(", "position": [)" +
         std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
         R"(], "rotation": [0, )" + std::to_string(yaw) + ", 0]}";
}

class VehicleFixture : public ::testing::Test {
 protected:
  VehicleFixture() {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "resources");
    fs::copy(sourceContentFolder() / "resources" / "VantroVehicles", dir / "resources" / "VantroVehicles",
             fs::copy_options::recursive);
    fs::copy(sourceContentFolder() / "resources" / "sounds", dir / "resources" / "sounds",
             fs::copy_options::recursive);
    // The cars' driver figures.
    fs::copy(sourceContentFolder() / "resources" / "Figures", dir / "resources" / "Figures",
             fs::copy_options::recursive);
    fs::copy_file(sourceContentFolder() / "input.json", dir / "input.json");
    fs::copy_file(sourceContentFolder() / "handling.json", dir / "handling.json");
  }
  ~VehicleFixture() override { ui::Gui::setChatOpen(false); }

  // Loads a scene of `objects` (JSON array text) and runs its first frame.
  Engine& load(const std::string& objects, int preset = 0) {
    writeFile(dir / "scenes" / "Test.json", R"({"objects": )" + objects + "}");
    writeFile(dir / "build.json", R"({"scenes": ["Test"]})");
    EngineConfig c;
    c.name = "vehicles";
    c.registry = registry;
    c.seed = 1;
    c.captureLog = true;
    c.frameStep = 0.02;
    c.contentDir = dir;
    c.dataDir = dir / "data";
    c.configDir = dir / "config";
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    physics::installPhysics(*engine);
    audio::installAudio(*engine);
    packages::setGlobalHandlingPreset(*engine, preset);
    std::vector<std::string> problems;
    inputOf(*engine).loadAxes(dir / "input.json", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(engine->loadSceneNow("Test"));
    engine->step();
    expectNoErrors(*engine);
    return *engine;
  }

  static void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  SceneObject& obj(const std::string& name) const { return objectNamed(*engine, name); }
  packages::CarController& car(const std::string& name = "Car") const {
    return componentOf<packages::CarController>(*engine, name);
  }
  packages::BikeController& bike(const std::string& name = "Bike") const {
    return componentOf<packages::BikeController>(*engine, name);
  }
  physics::Rigidbody& body(const std::string& name) const {
    return componentOf<physics::Rigidbody>(*engine, name);
  }
  Input& input() const { return inputOf(*engine); }
  void pedals(float throttle, float brake, float steer = 0, bool handbrake = false) const {
    input().setVirtualAxis(packages::kThrottleAxis, throttle);
    input().setVirtualAxis(packages::kBrakeAxis, brake);
    input().setVirtualAxis(packages::kSteerAxis, steer);
    input().setVirtualAxis(packages::kHandbrakeAxis, handbrake ? 1.0f : 0.0f);
  }
  void steps(int n) const {
    for (int i = 0; i < n; ++i) engine->step();
  }
  void seconds(double s) const { steps(static_cast<int>(std::lround(s / 0.02))); }
  // Steps until `done` holds or `limit` seconds pass; returns the seconds it took (or -1).
  template <class F>
  double until(F done, double limit) const {
    double t0 = engine->time();
    while (engine->time() - t0 < limit) {
      engine->step();
      if (done()) return engine->time() - t0;
    }
    return -1;
  }

  std::shared_ptr<TypeRegistry> registry = app::makeRegistry();
  std::filesystem::path dir = freshTestFolder();
  std::unique_ptr<Engine> engine;
};

}  // namespace quelmo::testing
