// 200 missiles (100 straight, 100 seeking) and 200 bombs in flight with their trails in one scene, then
// their impacts, on a headless engine of the shipped templates whose frame step equals the physics step
// (one physics step a frame). The missiles leave from 30 to 60 units up at a slant towards the ground,
// the seekers towards 20 targets tagged "remote" on it; the bombs fall from 40 to 64 units. Impacts
// come from about half a second on, the last bombs land after about 3.5 s and are gone 2.5 s later; a
// run lasts 7.5 s of game time.
//
// Measured per frame: the physics step (the Bullet step with its contact events and the hooks they call),
// and the whole frame (Engine::step: behaviours, routines, particles simulated, the headless render
// phase, audio on the silent device). Several runs; the median run's mean is reported.
// Last line: "weapons-frame-ms: X" (the whole frame).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/common.h"
#include "helicopter/helicopter.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/physics/physics_system.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "weapons/KXBombTraiectory.h"
#include "weapons/KXObjectiveFinder.h"
#include "weapons/MissileTrajectory.h"
#include "weapons/weapons.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;

constexpr int kMissiles = 200;
constexpr int kBombs = 200;
constexpr int kTargets = 20;
constexpr int kFrames = 375;  // 7.5 s at 0.02 s a frame

// Two probes around the physics system: the first added before every system, the last after.
class PhysicsStart : public EngineSystem {
 public:
  void physicsStep() override { start = Clock::now(); }
  Clock::time_point start;
};
class PhysicsEnd : public EngineSystem {
 public:
  explicit PhysicsEnd(PhysicsStart& s) : start_(s) {}
  void physicsStep() override {
    ns += std::chrono::duration<double, std::nano>(Clock::now() - start_.start).count();
  }
  double ns = 0;

 private:
  PhysicsStart& start_;
};

struct Run {
  double frameMs = 0, physicsMs = 0, worstFrameMs = 0, explosionMs = 0, warmUpMs = 0;
  int peakParticles = 0, peakProjectiles = 0;
};

Run runOnce(const std::filesystem::path& dir, uint64_t seed) {
  auto registry = std::make_shared<TypeRegistry>();
  physics::registerTypes(*registry);
  audio::registerTypes(*registry);
  render::registerTypes(*registry);
  common::registerTypes(*registry);
  helicopter::registerTypes(*registry);
  weapons::registerTypes(*registry);
  EngineConfig c;
  c.name = "bench";
  c.registry = registry;
  c.seed = seed;
  c.frameStep = 0.02;
  c.contentDir = dir;
  c.dataDir = dir / "data";
  Engine engine(c);
  auto& start = engine.addSystemFirst(std::make_unique<PhysicsStart>());
  installContent(engine);
  render::installRender(engine, true);
  physics::installPhysics(engine);
  audio::AudioSystemSettings silent;
  silent.mode = audio::AudioMode::Silent;
  audio::installAudio(engine, silent);
  if (!engine.loadSceneNow("Bench")) throw std::runtime_error("bench scene did not load");
  auto& end = engine.addSystem(std::make_unique<PhysicsEnd>(start));
  // Made once before the run, so the first impacts do not pay for loading the effects and synthesising
  // their sounds (a one-time cost, reported apart).
  const auto w0 = Clock::now();
  for (const char* effect : {"Effects/Explosion", "Effects/BigExplosion", "Effects/BombExplosion",
                             "Effects/HitExplosion", "Effects/HitExplosionSound"})
    engine.destroy(engine.instantiate(effect, {0, -500, 0}));
  engine.step();
  const double warmUpMs = std::chrono::duration<double, std::milli>(Clock::now() - w0).count();

  // The projectiles, spread over a field of 200 x 200 units.
  auto missile = engine.resources().require<Template>("Weapons/Missile");
  auto seeker = engine.resources().require<Template>("Weapons/HeatSeekingMissile");
  auto bomb = engine.resources().require<Template>("Weapons/Bomb");
  const auto targets = engine.findAllWithTag("remote");
  for (int i = 0; i < kMissiles; ++i) {
    const float x = float(i % 20) * 10 - 100, z = float(i / 20) * 10 - 150;
    const Vec3 at(x, 30.0f + float(i % 11) * 3, z);
    const Quat slant = eulerToQuat({20.0f + float(i % 7) * 5, 0, 0});  // nose 20..50 degrees down
    if (i % 2 == 0) {
      engine.instantiate(*missile, at, slant);
    } else {
      Ref<SceneObject> target(targets[size_t(i) % targets.size()]);
      engine.instantiate(*seeker, at, slant, nullptr, [&](SceneObject& m) {
        m.getComponent<KXObjectiveFinder>()->target = target;
        m.getComponent<KXObjectiveFinder>()->targetTag.clear();
        m.getComponent<TarnHeliproject::MissileTrajectory>()->isHeatSeeking = true;
      });
    }
  }
  for (int i = 0; i < kBombs; ++i) {
    const float x = float(i % 20) * 10 - 95, z = float(i / 20) * 10 - 45;
    engine.instantiate(*bomb, {x, 40.0f + float(i % 13) * 2, z}, kQuatIdentity);
  }

  Run r;
  r.warmUpMs = warmUpMs;
  auto& particles = ParticleSystem::of(engine);
  const double physicsBefore = end.ns;
  double totalMs = 0;
  for (int f = 0; f < kFrames; ++f) {
    const auto f0 = Clock::now();
    engine.step();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - f0).count();
    totalMs += ms;
    r.worstFrameMs = std::max(r.worstFrameMs, ms);
    // Counted between frames, outside the timing.
    r.peakParticles = std::max(r.peakParticles, particles.liveCount());
    if (f % 25 == 0)
      r.peakProjectiles = std::max(r.peakProjectiles,
                                   int(engine.findObjectsOfType<TarnHeliproject::MissileTrajectory>().size() +
                                       engine.findObjectsOfType<TarnHeliproject::KXBombTraiectory>().size()));
  }
  r.frameMs = totalMs / kFrames;
  // What one impact's explosion costs to make (the big frames above are the ones many missiles strike in).
  auto explosion = engine.resources().require<Template>("Effects/Explosion");
  const auto e0 = Clock::now();
  for (int i = 0; i < 50; ++i) engine.instantiate(*explosion, {float(i), 1, 0}, kQuatIdentity);
  r.explosionMs = std::chrono::duration<double, std::milli>(Clock::now() - e0).count() / 50;
  r.physicsMs = (end.ns - physicsBefore) / kFrames / 1e6;
  const int left = int(engine.findObjectsOfType<TarnHeliproject::MissileTrajectory>().size() +
                       engine.findObjectsOfType<TarnHeliproject::KXBombTraiectory>().size());
  if (left > kMissiles / 10) {
    std::fprintf(stderr, "warning: %d projectiles still in flight at the end (%zu missiles)\n", left,
                 engine.findObjectsOfType<TarnHeliproject::MissileTrajectory>().size());
    for (auto* m : engine.findObjectsOfType<TarnHeliproject::MissileTrajectory>()) {
      auto p = m->transform().position();
      std::fprintf(stderr, "  %s at %.1f %.1f %.1f\n", m->object().name().c_str(), p.x, p.y, p.z);
      break;
    }
  }
  return r;
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / ("bench_weapons-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::copy(std::filesystem::path(QUELMO_SOURCE_CONTENT) / "resources", dir / "resources",
                        std::filesystem::copy_options::recursive);
  std::ofstream(dir / "build.json") << R"({"scenes": ["Bench"]})";
  std::string objects = R"([{"name": "Ground", "position": [0, -1, 0], "components": [
      {"type": "BoxCollider", "fields": {"size": [2000, 2, 2000]}}]})";
  for (int i = 0; i < kTargets; ++i)
    objects += R"(, {"name": "Target)" + std::to_string(i) + R"(", "tag": "remote", "position": [)" +
               std::to_string((i % 5) * 40 - 80) + ", 1.5, " + std::to_string((i / 5) * 40 - 20) +
               R"(], "components": [{"type": "BoxCollider", "fields": {"size": [4, 3, 4]}}]})";
  std::ofstream(dir / "scenes" / "Bench.json") << R"({"objects": )" + objects + "]}";

  std::vector<Run> runs;
  for (uint64_t seed = 1; seed <= 5; ++seed) runs.push_back(runOnce(dir, seed));
  std::filesystem::remove_all(dir);
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.frameMs < b.frameMs; });
  const Run& m = runs[runs.size() / 2];
  std::printf("projectiles in flight at the peak: %d (of %d), live particles at the peak: %d\n",
              m.peakProjectiles, kMissiles + kBombs, m.peakParticles);
  std::printf("physics step (Bullet step, contacts and their hooks): %.3f ms per frame\n", m.physicsMs);
  std::printf("worst frame of the median run: %.3f ms; one explosion made: %.3f ms\n", m.worstFrameMs,
              m.explosionMs);
  std::printf("first load of the effects and their sounds (before the run): %.1f ms\n", m.warmUpMs);
  std::printf("weapons-frame-ms: %.3f\n", m.frameMs);
  return 0;
}
