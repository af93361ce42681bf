#pragma once

// Particles on a scene object: camera-facing billboards that live a while, leave the emitter at a
// speed within a cone, fall (or, with a negative gravity, rise), slow down with drag, turn, and change
// size and colour over their life. An emitter bursts, emits continuously (per second), emits along its
// own path (per unit it moves: trails behind a missile stay continuous at any speed), or any mix. In
// content, like any component:
//
//   {"type": "ParticleEmitter", "fields": {"burst": 30, "lifeTime": [0.6, 1.2], "startSpeed": [4, 12],
//    "spread": 180, "gravity": -0.1, "drag": 2, "sizes": [1, 4, 5],
//    "colors": ["#fff2b0", "#ff8020c0", "#30201800"], "blend": "additive", "shape": "puff",
//    "autoDestroy": true}}
//
// Motion is closed-form: a particle keeps its birth place, velocity and time, and its place at any age
// follows from them. So a frame of an emitter is births, deaths and its bounds; the places are worked
// out only for a camera that sees the emitter's bounds (the render system asks), and an engine without
// a drawing renderer (headless) simulates the particles and draws none.
//
// The frame step runs in onLateFrame (after the frame's moves); the particles a frame's render draws
// are the ones of that frame's time. Bounds on what lives: `maxParticles` per emitter and the scene
// limit of the engine's ParticleSystem over all emitters; a birth beyond either is dropped.

#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/field_traits.h"
#include "platform/render/frame_scene.h"

namespace quelmo {

class ParticleSystem;

// Content writes "alpha" / "additive" and "soft" / "puff" / "spark" (or their numbers 0, 1, 2).
template <>
struct FieldTraits<render::ParticleBlend> {
  static std::string typeName() { return "particle blending"; }
  static bool fromJson(const nlohmann::json& j, render::ParticleBlend& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(render::ParticleBlend v) {
    return Value(v == render::ParticleBlend::Additive ? "additive" : "alpha");
  }
  static bool fromValue(const Value& v, render::ParticleBlend& out);
};
template <>
struct FieldTraits<render::ParticleShape> {
  static std::string typeName() { return "particle shape"; }
  static bool fromJson(const nlohmann::json& j, render::ParticleShape& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(render::ParticleShape v);
  static bool fromValue(const Value& v, render::ParticleShape& out);
};

// What an emitter's particles do and look like (the emitter's content fields). Ranges are [min, max],
// drawn uniformly per particle.
struct ParticleSettings {
  // --- emission ---
  bool playOnAwake = true;     // Play when the emitter starts
  float startDelay = 0;        // seconds from Play to the burst and the emission
  bool looping = true;         // continuous emission goes on until Stop; false: for `duration` s
  float duration = 0;          // seconds of continuous emission when not looping
  int32_t burst = 0;           // particles born at once when the emission begins
  float rate = 0;              // particles per second
  float ratePerDistance = 0;   // particles per world unit the emitter moves, spread along its path
  int32_t maxParticles = 100;  // live at once; births beyond are dropped
  // --- birth ---
  Vec2 lifeTime{1, 1};      // seconds
  Vec2 startSpeed{0, 0};    // units per second
  Vec3 direction{0, 0, 1};  // emitter-local axis of the cone (forward by default)
  float spread = 0;         // half-angle of the cone, degrees; 180 sends them everywhere
  float emitRadius = 0;     // born anywhere within this ball around the emitter
  // --- motion ---
  float gravity = 0;  // times the world's gravity (9.81 down); negative rises (smoke)
  float drag = 0;     // per second: the velocity falls by e^-drag each second
  Vec2 spin{0, 0};    // degrees per second, either way round
  // --- look (keys spread evenly over the life; one key holds still) ---
  std::vector<float> sizes{1.0f};                // world units across
  float sizeRandom = 0;                          // each particle's sizes times 1 ± this
  std::vector<Color> colors{Color{1, 1, 1, 1}};  // alpha fades
  float stretch = 0;                             // streaks: length = velocity × this many seconds
  render::ParticleBlend blend = render::ParticleBlend::Alpha;
  render::ParticleShape shape = render::ParticleShape::Soft;
  bool worldSpace = true;  // false: the particles move with the emitter
  // --- end ---
  bool autoDestroy = false;    // destroy the object once the emission is over and the last particle died
  bool keepOnDestroy = false;  // when the object is destroyed, its particles live out their lives
};

// The live particles of one emitter, and the closed-form motion that places them.
class ParticleCloud {
 public:
  struct Particle {
    Vec3 position;  // at birth (world space, or the emitter's space when not worldSpace)
    float birth;    // seconds since the cloud's epoch
    Vec3 velocity;  // at birth
    float death;
    float sizeScale;
    float rotation;  // radians at birth
    float spin;      // radians per second
  };

  double epoch = 0;  // game time that birth and death count from
  std::vector<Particle> particles;
  // Holds every particle whole at the last update, in the space the particles live in.
  render::Bounds bounds{};

  size_t size() const { return particles.size(); }
  bool empty() const { return particles.empty(); }
  // Removes the particles dead at `now` (seconds since the epoch); returns how many.
  size_t expire(float now);
  // The latest death, or the epoch when empty.
  float lastDeath() const;
  // Recomputes `bounds` from the birth places and the farthest a particle of `s` can get.
  void updateBounds(const ParticleSettings& s);
  // Appends the particles as drawn at `now`; `toWorld` places a cloud that lives in its emitter's space.
  void write(const ParticleSettings& s, float now, const glm::mat4* toWorld, Vec3 worldGravity,
             std::vector<render::ParticleInstance>& out) const;
  // World-space bounds (through `toWorld` when given).
  render::Bounds worldBounds(const glm::mat4* toWorld) const;
};

class ParticleEmitter : public Component, public ParticleSettings {
 public:
  static constexpr const char* kTypeName = "ParticleEmitter";
  static void reflect(TypeBuilder<ParticleEmitter>& t);

  // --- operations (also by name) ---
  // (Re)starts: the burst and the emission begin after `startDelay`.
  void Play();
  // Ends the emission; the particles already born live on.
  void Stop();
  // Removes every live particle.
  void Clear();
  // `count` particles at once, now, at the emitter.
  void Emit(int32_t count);

  bool emitting() const { return emitting_; }
  size_t liveCount() const { return cloud_.size(); }
  const ParticleCloud& cloud() const { return cloud_; }
  // The particles' world-space bounds at the last frame step.
  render::Bounds worldBounds() const;
  // Appends the particles as drawn now.
  void writeInstances(std::vector<render::ParticleInstance>& out) const;

  void onCreate() override;
  void onStart() override;
  void onLateFrame() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class ParticleSystem;
  float now() const;
  glm::mat4 emitterMatrix() const;
  // Births `count` particles along the path from `from` to `to` (emitter space), their birth times
  // spread from `t0` to `t1`.
  void spawn(int count, Vec3 from, Vec3 to, float t0, float t1);
  float random();  // 0..1
  Vec3 randomDirection();

  ParticleSystem* system_ = nullptr;
  size_t slot_ = 0;
  bool tracked_ = false;
  ParticleCloud cloud_;
  uint32_t rng_ = 1;
  bool emitting_ = false;
  bool burstDone_ = false;
  float startAt_ = 0;  // emitter seconds of the emission's beginning
  float lastTime_ = 0;
  Vec3 lastPosition_{0};  // world position at the last frame step
  bool hasLast_ = false;
  float carry_ = 0;  // fraction of a particle owed to the next frame
};

}  // namespace quelmo
