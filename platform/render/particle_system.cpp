/*
 * Shares one budget of live particles among the emitters of an engine and gathers what the cameras
 * see into batches for the renderer. Emitters claim and release places in the budget and register
 * while enabled; a destroyed one can hand its cloud over to linger here. Drawing reads both
 * groups, while endFrame retires only the lingering particles, since emitters expire their own.
 */
#include "platform/render/particle_system.h"

#include "platform/core/engine.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace quelmo {

ParticleSystem::ParticleSystem(Engine& engine)
    : engine_(engine), seedState_(engine.seed() ^ 0x9E3779B97F4A7C15ull) {}

// The engine destroys its scene, and so every emitter, before its systems.
ParticleSystem::~ParticleSystem() = default;

ParticleSystem& ParticleSystem::of(Engine& engine) {
  // An engine gets at most one system through this call, created the first time it is asked for.
  if (auto* s = engine.system<ParticleSystem>()) return *s;
  return engine.addSystem(std::make_unique<ParticleSystem>(engine));
}

int ParticleSystem::claim(int wanted) {
  // With a limit of 20000 and 19990 live, a request for 30 gets 10. A limit lowered below the live
  // count gives 0, and the inner max keeps the clamp's upper bound from dropping under its lower
  // one.
  const int granted = std::clamp(sceneLimit_ - live_, 0, std::max(wanted, 0));
  live_ += granted;
  return granted;
}

uint32_t ParticleSystem::nextSeed() {
  // splitmix64: every emitter gets a well-mixed seed of its own from the engine's seed.
  uint64_t z = (seedState_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return uint32_t(z ^ (z >> 31));
}

void ParticleSystem::track(ParticleEmitter& e) {
  if (e.tracked_) return;
  e.tracked_ = true;
  e.slot_ = emitters_.size();
  emitters_.push_back(&e);
}

void ParticleSystem::untrack(ParticleEmitter& e) {
  if (!e.tracked_) return;
  // The entry is nulled instead of erased, because erasing would shift later emitters away from
  // their stored slot_.
  emitters_[e.slot_] = nullptr;
  e.tracked_ = false;
}

// Settings, particles and transform are copied, as the emitter is about to go. live_ stays
// unchanged; endFrame lowers it as these particles die.
void ParticleSystem::linger(const ParticleEmitter& e) {
  Lingering& l = lingering_.emplace_back();
  l.settings = static_cast<const ParticleSettings&>(e);
  l.cloud = e.cloud_;
  l.toWorld = e.emitterMatrix();
}

void ParticleSystem::buildBatches(const render::Renderer& renderer, std::span<const render::Camera> cameras,
                                  std::vector<render::ParticleBatch>& batches,
                                  std::vector<render::ParticleInstance>& instances) {
  batches.clear();
  instances.clear();
  // Compact, order kept.
  size_t n = 0;
  for (ParticleEmitter* e : emitters_) {
    if (!e) continue;
    // The slot has to follow the move, or a later untrack would null another emitter's entry.
    e->slot_ = n;
    emitters_[n++] = e;
  }
  emitters_.resize(n);

  // Offsets first: `instances` grows while batches are added.
  std::vector<std::pair<size_t, size_t>> ranges;
  auto add = [&](const render::Bounds& bounds, const ParticleSettings& s, auto&& write) {
    // Culling comes before writing, so unseen clouds cost no particle placement.
    if (!renderer.seenByAnyCamera(cameras, bounds)) return;
    const size_t first = instances.size();
    write();
    if (instances.size() == first) return;
    render::ParticleBatch& b = batches.emplace_back();
    b.blend = s.blend;
    b.shape = s.shape;
    b.bounds = bounds;
    ranges.emplace_back(first, instances.size() - first);
  };
  for (ParticleEmitter* e : emitters_) {
    if (e->cloud_.empty() || !e->isActiveAndEnabled() || e->object().destroyPending()) continue;
    add(e->worldBounds(), *e, [&] { e->writeInstances(instances); });
  }
  for (const Lingering& l : lingering_) {
    const glm::mat4* toWorld = l.settings.worldSpace ? nullptr : &l.toWorld;
    add(l.cloud.worldBounds(toWorld), l.settings, [&] {
      const float now = float(engine_.time() - l.cloud.epoch);
      l.cloud.write(l.settings, now, toWorld, Vec3(0, -9.81f, 0), instances);
    });
  }
  for (size_t i = 0; i < batches.size(); ++i)
    batches[i].particles =
        std::span<const render::ParticleInstance>(instances.data() + ranges[i].first, ranges[i].second);
}

void ParticleSystem::endFrame() {
  for (size_t i = 0; i < lingering_.size();) {
    Lingering& l = lingering_[i];
    live_ -= int(l.cloud.expire(float(engine_.time() - l.cloud.epoch)));
    if (l.cloud.empty()) {
      // The last cloud fills the gap and is examined next, so the index does not advance.
      lingering_[i] = std::move(lingering_.back());
      lingering_.pop_back();
    } else {
      ++i;
    }
  }
}

void ParticleSystem::sceneStarting(Scene&) {
  // The old scene's emitters are gone (their particles lingering, if they kept them): a new scene
  // starts with none.
  lingering_.clear();
  live_ = 0;
}

}  // namespace quelmo
