// The enemies' worst hour: 20 copies of the shipped flak gun around a helicopter that circles 80 units
// up, firing their volleys of seeking shells (with trails, proximity and fuse bursts), 10 enemy
// helicopters following it and 10 tanks driving over the navigation mesh between their target places,
// for 60 s of game time on a headless engine with a frame step of 0.02 s (one physics step a frame).
//
// Measured: the wall time of each Engine::step (behaviours, physics, navigation, audio mixing of the
// shots and bursts). Printed: shells fired, bursts, mean and worst frame. Last line:
// "enemies-frame-ms: X", the mean frame.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/common.h"
#include "enemies/BulletController.h"
#include "enemies/ExplosionOnAir.h"
#include "enemies/enemies.h"
#include "helicopter/helicopter.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/nav/nav_mesh_system.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/ui_types.h"
#include "weapons/weapons.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;

constexpr int kGuns = 20;
constexpr int kHelicopters = 10;
constexpr int kTanks = 10;
constexpr int kFrames = 3000;  // 60 s

// The target: circles the range 80 units up, 150 units out, once every 40 s.
class Circler : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Circler";
  void onFrame() override {
    double a = time() * 2 * 3.14159265 / 40;
    transform().setPosition(Vec3(150 * std::cos(a), 80, 150 * std::sin(a)));
  }
};

std::string at(double x, double y, double z) {
  return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "]";
}

struct World {
  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;

  World() {
    dir = std::filesystem::temp_directory_path() / ("bench_enemies-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::copy(std::filesystem::path(QUELMO_SOURCE_CONTENT) / "resources", dir / "resources",
                          std::filesystem::copy_options::recursive);
    std::ofstream(dir / "build.json") << R"({"scenes": ["Bench"]})";
    std::string o = R"([{"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [500, 1, 500]}}]},
      {"name": "GameController", "tag": "GameController"},
      {"name": "Heli", "tag": "Player", "components": [{"type": "Rigidbody", "fields": {"isKinematic": true}},
        {"type": "BoxCollider", "fields": {"size": [3, 3, 8]}}, {"type": "Circler"}]})";
    for (int i = 0; i < kGuns; ++i) {
      double a = i * 2 * 3.14159265 / kGuns;
      o += R"(, {"name": "Flak)" + std::to_string(i) + R"(", "template": "Enemies/FlakGun", "position": )" +
           at(220 * std::cos(a), 0, 220 * std::sin(a)) + "}";
    }
    for (int i = 0; i < kHelicopters; ++i)
      o += R"(, {"name": "EnemyHeli)" + std::to_string(i) + R"(", "template": "Enemies/EnemyHeli)" +
           (i % 2 ? "Real" : "Cube") + R"(", "position": )" + at(-200 + 40 * i, 60, 200) + "}";
    for (int i = 0; i < kTanks; ++i) {
      o += R"(, {"name": "Tank)" + std::to_string(i) + R"(", "template": "Enemies/EnemyTank", "position": )" +
           at(-180 + 40 * i, 0, -150) + "}";
      o += R"(, {"name": "Place)" + std::to_string(i) +
           R"(", "template": "Enemies/EnemyTarget", "position": )" + at(-180 + 40 * i, 0, 120) + "}";
    }
    std::ofstream(dir / "scenes" / "Bench.json") << R"({"objects": )" + o + "]}";

    auto registry = std::make_shared<TypeRegistry>();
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
    registry->add<Circler>();
    EngineConfig c;
    c.name = "bench";
    c.registry = registry;
    c.seed = 1;
    c.frameStep = 0.02;
    c.contentDir = dir;
    c.dataDir = dir / "data";
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    physics::installPhysics(*engine);
    nav::installNavigation(*engine);
    audio::installAudio(*engine);
    if (!engine->loadSceneNow("Bench")) throw std::runtime_error("bench scene did not load");
  }
  ~World() {
    engine.reset();
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

int main() {
  World w;
  std::vector<double> ms;
  ms.reserve(kFrames);
  size_t shells = 0, mostShells = 0, mostBursts = 0;
  for (int i = 0; i < kFrames; ++i) {
    auto t0 = Clock::now();
    w.engine->step();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    auto live = w.engine->findObjectsOfType<TarnFlakFramework::BulletController>();
    mostShells = std::max(mostShells, live.size());
    for (auto* s : live)
      if (!s->started()) ++shells;
    mostBursts =
        std::max(mostBursts, w.engine->findObjectsOfType<TarnFlakFramework::ExplosionOnAir>().size());
  }
  double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
  double worst = *std::max_element(ms.begin(), ms.end());
  std::printf("game time: %.1f s in %d frames\n", w.engine->time(), kFrames);
  std::printf("shells fired: %zu (at most %zu in flight), at most %zu bursts at once\n", shells, mostShells,
              mostBursts);
  std::printf("worst frame: %.3f ms (the first holds the navigation mesh build)\n", worst);
  std::sort(ms.begin(), ms.end());
  std::printf("median frame: %.3f ms, 99th percentile: %.3f ms\n", ms[ms.size() / 2],
              ms[ms.size() * 99 / 100]);
  std::printf("enemies-frame-ms: %.3f\n", mean);
  return 0;
}
