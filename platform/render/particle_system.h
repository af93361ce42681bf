#pragma once

// The engine's particles as a whole: the limit on live particles in the scene, the seeds of the
// emitters' random sources (drawn from the engine's seed, so a seeded run repeats and the game's own
// random sequence is left alone), the emitters a renderer may draw, and the particles that outlive
// their destroyed emitter (keepOnDestroy), kept here until their last one dies.
//
//   ParticleSystem::of(engine).setSceneLimit(5000);
//
// It is added to the engine by the first emitter (or the first call of `of`). A new scene starts with
// no lingering particles.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/renderer.h"

namespace quelmo {

class ParticleSystem : public EngineSystem {
 public:
  static constexpr int kDefaultSceneLimit = 20000;

  explicit ParticleSystem(Engine& engine);
  ~ParticleSystem() override;
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // The engine's particle system, added on first use.
  static ParticleSystem& of(Engine& engine);

  // --- the scene's bound ---
  int sceneLimit() const { return sceneLimit_; }
  // Takes effect for the next births; live particles above it live out their lives.
  void setSceneLimit(int limit) { sceneLimit_ = limit < 0 ? 0 : limit; }
  // Live particles of every emitter and the lingering ones.
  int liveCount() const { return live_; }
  // How many of `wanted` births the scene still has room for (they are counted as live).
  int claim(int wanted);
  void release(int count) { live_ -= count; }

  // A seed for a new emitter's random source.
  uint32_t nextSeed();

  // --- drawing ---
  // Appends a batch (and its particles) for every drawable emitter, and every lingering cloud, that one
  // of `cameras` sees, as `renderer` culls them. Spans of `batches` point into `instances` once this
  // returns (both are cleared first and may be reused frame after frame).
  void buildBatches(const render::Renderer& renderer, std::span<const render::Camera> cameras,
                    std::vector<render::ParticleBatch>& batches,
                    std::vector<render::ParticleInstance>& instances);
  // Lingering clouds of destroyed emitters.
  size_t lingeringCount() const { return lingering_.size(); }

  void endFrame() override;
  void sceneStarting(Scene& scene) override;

 private:
  friend class ParticleEmitter;
  struct Lingering {
    ParticleSettings settings;
    ParticleCloud cloud;
    glm::mat4 toWorld{1.0f};  // for clouds that lived in their emitter's space
  };
  void track(ParticleEmitter& e);
  void untrack(ParticleEmitter& e);
  void linger(const ParticleEmitter& e);

  Engine& engine_;
  int sceneLimit_ = kDefaultSceneLimit;
  int live_ = 0;
  uint64_t seedState_;
  std::vector<ParticleEmitter*> emitters_;  // null slots are compacted when drawing
  std::vector<Lingering> lingering_;
};

}  // namespace quelmo
