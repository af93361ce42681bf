// A frame of the full world's worth of helicopters: 8 copies of the shipped single-player template
// hovering and turning 40 units over the ground, on a headless engine whose frame step equals the
// physics step, so every frame runs exactly one physics step.
//
// Measured: the whole frame (Engine::step), and the part of it that belongs to the helicopters'
// behaviours and physics: from the frame's input poll to the state-stream phase, which covers the
// physics hooks, the Bullet step and its events, and the frame hooks. Audio mixing of the 8 engine
// sounds follows in the frame's last phase and is reported apart.
// Last line: "heli-frame-ms: X" (median over rounds of the behaviours-and-physics part per frame).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/common.h"
#include "helicopter/KXHelicopterScript.h"
#include "helicopter/helicopter.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/input/input.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/content_scenes.h"
#include "weapons/weapons.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;

constexpr int kHelicopters = 8;

// Added first, so its input poll opens the frame and its stream phase closes the simulated part.
class PhaseProbe : public EngineSystem {
 public:
  void pollInput() override { start_ = Clock::now(); }
  void streamWrites() override {
    simulatedNs += std::chrono::duration<double, std::nano>(Clock::now() - start_).count();
  }
  double simulatedNs = 0;

 private:
  Clock::time_point start_;
};

struct World {
  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
  PhaseProbe* probe = nullptr;

  World() {
    dir = std::filesystem::temp_directory_path() / ("bench_helicopter-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::copy(std::filesystem::path(QUELMO_SOURCE_CONTENT) / "resources", dir / "resources",
                          std::filesystem::copy_options::recursive);
    std::ofstream(dir / "build.json") << R"({"scenes": ["Bench"]})";
    std::string objects = R"([{"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [1000, 1, 1000]}}]})";
    for (int i = 0; i < kHelicopters; ++i) {
      objects += R"(, {"name": "Heli)" + std::to_string(i) +
                 R"(", "template": "Heli/KXHelicopterSP", "position": [)" + std::to_string((i % 4) * 30) +
                 ", 40, " + std::to_string((i / 4) * 30) + "]}";
    }
    std::ofstream(dir / "scenes" / "Bench.json") << R"({"objects": )" + objects + "]}";

    auto registry = std::make_shared<TypeRegistry>();
    physics::registerTypes(*registry);
    audio::registerTypes(*registry);
    common::registerTypes(*registry);
    helicopter::registerTypes(*registry);
    weapons::registerTypes(*registry);
    EngineConfig c;
    c.name = "bench";
    c.registry = registry;
    c.seed = 1;
    c.frameStep = 0.02;
    c.contentDir = dir;
    c.dataDir = dir / "data";
    engine = std::make_unique<Engine>(c);
    probe = &engine->addSystemFirst(std::make_unique<PhaseProbe>());
    installContent(*engine);
    physics::installPhysics(*engine);
    audio::installAudio(*engine);
    std::vector<std::string> problems;
    inputOf(*engine).loadAxes(std::filesystem::path(QUELMO_SOURCE_CONTENT) / "input.json", problems);
    if (!engine->loadSceneNow("Bench")) throw std::runtime_error("bench scene did not load");
    for (auto* h : engine->findObjectsOfType<TarnHeliproject::KXHelicopterScript>()) {
      h->rotor_Velocity = 0.981f;  // airborne at the hover speed from the first frame
      h->fuelConsume = 0;          // so a long run never empties the tanks
    }
    inputOf(*engine).queueKey("D", true);  // all of them turn
    for (int i = 0; i < 120; ++i) engine->step();
    probe->simulatedNs = 0;
  }
  ~World() {
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  int flying() const {
    int n = 0;
    for (auto* h : engine->findObjectsOfType<TarnHeliproject::KXHelicopterScript>()) n += h->altitude > 10;
    return n;
  }
};

void BM_EightHelicoptersFrame(benchmark::State& state) {
  World w;
  for (auto _ : state) w.engine->step();
  const double frames = static_cast<double>(state.iterations());
  state.counters["behaviours_and_physics_ms"] = w.probe->simulatedNs / frames / 1e6;
  state.counters["flying"] = w.flying();
}
BENCHMARK(BM_EightHelicoptersFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Rounds of 600 frames (12 s of game time); the median round is reported.
  World w;
  std::vector<double> simulatedMs, frameMs;
  for (int round = 0; round < 7; ++round) {
    w.probe->simulatedNs = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < 600; ++i) w.engine->step();
    frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / 600);
    simulatedMs.push_back(w.probe->simulatedNs / 600 / 1e6);
  }
  std::sort(simulatedMs.begin(), simulatedMs.end());
  std::sort(frameMs.begin(), frameMs.end());
  std::printf("helicopters flying: %d of %d\n", w.flying(), kHelicopters);
  std::printf("whole frame (with the mixing of 8 engine sounds): %.3f ms\n", frameMs[3]);
  std::printf("heli-frame-ms: %.3f\n", simulatedMs[3]);
  return 0;
}
