/*
 * Births, moves and retires the particles of one scene object, and registers the emitter's fields
 * and operations by name. Each late frame drops the dead, works out how many births the burst, the
 * rate and the distance moved call for, and recomputes the bounds. Only birth states are stored:
 * positions, sizes and colours are computed from a particle's age when instances are written for
 * drawing. Births claim places from the shared ParticleSystem, and deaths, clearing and
 * destruction must give them back, or the scene-wide count drifts. Times here are seconds since
 * the cloud's epoch, which onCreate sets.
 */
#include "platform/render/particle_emitter.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/render/particle_system.h"

namespace quelmo {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265358979f;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string lowerCaseName(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

template <class E, size_t N>
bool enumFromName(const std::string& name, const std::pair<const char*, E> (&names)[N], E& out) {
  // Only the incoming name is lowered, so the table entries must themselves be lower case to
  // match. On a miss `out` keeps its old value.
  const std::string s = lowerCaseName(name);
  for (const auto& [n, v] : names)
    if (s == n) {
      out = v;
      return true;
    }
  return false;
}

template <class E, size_t N>
bool enumFromIndex(int64_t i, const std::pair<const char*, E> (&names)[N], E& out) {
  // The range is checked while the number is still a signed 64-bit value, so neither a negative
  // nor a huge one can reach the array index.
  if (i < 0 || i >= int64_t(N)) return false;
  out = names[i].second;
  return true;
}

constexpr std::pair<const char*, render::ParticleBlend> kBlends[] = {
    {"alpha", render::ParticleBlend::Alpha}, {"additive", render::ParticleBlend::Additive}};
// The position in the table is the number content may write, and toValue indexes it with the
// enum's own number, so entries must stay in enum order.
constexpr std::pair<const char*, render::ParticleShape> kShapes[] = {{"soft", render::ParticleShape::Soft},
                                                                     {"puff", render::ParticleShape::Puff},
                                                                     {"spark", render::ParticleShape::Spark}};

template <class E, size_t N>
bool enumFromJson(const nlohmann::json& j, const std::pair<const char*, E> (&names)[N], E& out,
                  std::string& error) {
  // A name is tried first, then a whole number; a number such as 1.0 is a JSON float and is
  // rejected. For the shapes the error reads: expected one of "soft", "puff", "spark".
  if (j.is_string() && enumFromName(j.get<std::string>(), names, out)) return true;
  if (j.is_number_integer() && enumFromIndex(j.get<int64_t>(), names, out)) return true;
  error = "expected one of";
  for (size_t i = 0; i < N; ++i) error += std::string(i ? ", \"" : " \"") + names[i].first + "\"";
  return false;
}

template <class E, size_t N>
bool enumFromValue(const Value& v, const std::pair<const char*, E> (&names)[N], E& out) {
  if (const std::string* s = v.asString()) return enumFromName(*s, names, out);
  if (auto i = v.asInt()) return enumFromIndex(*i, names, out);
  return false;
}

// The value of evenly spread keys at life fraction u (0..1).
template <class T>
T keyAt(const std::vector<T>& keys, float u) {
  // No keys gives a zero value instead of reading past the end, and a single key holds for the
  // whole life.
  if (keys.empty()) return T{};
  if (keys.size() == 1) return keys.front();
  const float x = std::clamp(u, 0.0f, 1.0f) * float(keys.size() - 1);
  // Capping the index at the second-last key keeps i + 1 valid at the end of life. With sizes 1,
  // 4, 5 and u = 0.75, x is 1.5, so i = 1, f = 0.5 and the size is 4.5; at u = 1, i stays 1, f
  // becomes 1 and the last key is returned exactly.
  const size_t i = std::min(size_t(x), keys.size() - 2);
  const float f = x - float(i);
  if constexpr (std::is_same_v<T, Color>) {
    const Color& a = keys[i];
    const Color& b = keys[i + 1];
    return Color{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
  } else {
    return keys[i] + (keys[i + 1] - keys[i]) * f;
  }
}

// Linear blending between keys never exceeds the larger of the two, so the largest key, widened by
// the random scale, bounds the size at every age.
float maxSize(const ParticleSettings& s) {
  float m = 0;
  for (float v : s.sizes) m = std::max(m, std::abs(v));
  return m * (1 + std::abs(s.sizeRandom));
}

// Place and velocity at `age` from the birth state under acceleration `a` and drag `k`.
void motion(const ParticleCloud::Particle& p, float age, Vec3 a, float k, Vec3& position, Vec3& velocity) {
  // The drag formula divides by k, so near zero drag the plain constant-acceleration formula takes
  // over.
  if (k <= 1e-4f) {
    position = p.position + p.velocity * age + 0.5f * a * age * age;
    velocity = p.velocity + a * age;
    return;
  }
  const float e = std::exp(-k * age);
  // Under drag the velocity decays towards a / k instead of growing without end. With no
  // acceleration, a speed of 10 and a drag of 2, a particle can travel at most 10 / 2 = 5 units,
  // the same limit updateBounds uses.
  const Vec3 terminal = a / k;
  position = p.position + terminal * age + (p.velocity - terminal) * ((1 - e) / k);
  velocity = terminal + (p.velocity - terminal) * e;
}

// The settings are members of the base struct, while the builder takes members of ParticleEmitter;
// the cast turns one kind of member pointer into the other. F is deduced from the argument.
template <class F>
void settingField(TypeBuilder<ParticleEmitter>& t, const std::string& name, F ParticleSettings::*member) {
  t.field(name, static_cast<F ParticleEmitter::*>(member));
}

}  // namespace

bool FieldTraits<render::ParticleBlend>::fromJson(const nlohmann::json& j, render::ParticleBlend& out,
                                                  LoadContext&, std::string& error) {
  return enumFromJson(j, kBlends, out, error);
}
bool FieldTraits<render::ParticleBlend>::fromValue(const Value& v, render::ParticleBlend& out) {
  return enumFromValue(v, kBlends, out);
}
bool FieldTraits<render::ParticleShape>::fromJson(const nlohmann::json& j, render::ParticleShape& out,
                                                  LoadContext&, std::string& error) {
  return enumFromJson(j, kShapes, out, error);
}
bool FieldTraits<render::ParticleShape>::fromValue(const Value& v, render::ParticleShape& out) {
  return enumFromValue(v, kShapes, out);
}
Value FieldTraits<render::ParticleShape>::toValue(render::ParticleShape v) {
  return Value(kShapes[size_t(v)].first);
}

// ---------------------------------------------------------------- the cloud

size_t ParticleCloud::expire(float now) {
  size_t before = particles.size();
  for (size_t i = 0; i < particles.size();) {
    if (particles[i].death <= now) {
      // Overwriting with the last particle makes removal constant time but does not keep the
      // order. The index stays put because the particle moved in has not been tested yet. A death
      // exactly at `now` counts as dead.
      particles[i] = particles.back();
      particles.pop_back();
    } else {
      ++i;
    }
  }
  return before - particles.size();
}

float ParticleCloud::lastDeath() const {
  float last = 0;
  for (const Particle& p : particles) last = std::max(last, p.death);
  return last;
}

void ParticleCloud::updateBounds(const ParticleSettings& s) {
  if (particles.empty()) {
    bounds = render::Bounds{};
    return;
  }
  // The box starts inside out, so the first particle sets both corners.
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Particle& p : particles) {
    lo = glm::min(lo, p.position);
    hi = glm::max(hi, p.position);
  }
  // The farthest a particle can get from its birth place in its life, plus its own half size.
  const float life = std::max(s.lifeTime.x, s.lifeTime.y);
  // Either end of a range may be the larger, and speeds may be negative, hence the maximum of
  // absolute values.
  const float speed = std::max(std::abs(s.startSpeed.x), std::abs(s.startSpeed.y));
  const float g = std::abs(s.gravity) * kGravity;
  float travel = speed * life, fall = 0.5f * g * life * life;
  // Drag caps both distances. For a top speed of 12, life 1.2, gravity -0.1 and drag 2, travel
  // falls from 14.4 to 6 and the fall from about 0.71 to 0.59. With a largest size of 5 and no
  // stretch, the box grows by 6 + 0.59 + 2.5, about 9.09 units, on every side.
  if (s.drag > 1e-4f) {
    travel = std::min(travel, speed / s.drag);
    fall = std::min(fall, g / s.drag * life);
  }
  const float streak = (speed + g * life) * std::abs(s.stretch);
  const float reach = travel + fall + streak + 0.5f * maxSize(s);
  bounds.min = lo - Vec3(reach);
  bounds.max = hi + Vec3(reach);
}

render::Bounds ParticleCloud::worldBounds(const glm::mat4* toWorld) const {
  if (!toWorld) return bounds;
  const Vec3 c = Vec3(*toWorld * glm::vec4(bounds.center(), 1.0f));
  const glm::mat3 axes(*toWorld);
  const Vec3 half = bounds.size() * 0.5f;
  // The axis-aligned box around a turned box: each world extent sums the absolute contributions of
  // the three local half sizes. Half sizes of 1, 1, 1 turned 45 degrees about y give about 1.41,
  // 1, 1.41.
  const Vec3 extent = glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
  return render::Bounds{c - extent, c + extent};
}

void ParticleCloud::write(const ParticleSettings& s, float now, const glm::mat4* toWorld, Vec3 worldGravity,
                          std::vector<render::ParticleInstance>& out) const {
  Vec3 a = worldGravity * s.gravity;
  // The transpose of a rotation is its inverse. Without this step gravity would turn with the
  // emitter, as the finished position is rotated into the world below.
  if (toWorld) a = glm::transpose(glm::mat3(*toWorld)) * a;  // into the emitter's (rotation-only) frame
  const glm::mat3 axes = toWorld ? glm::mat3(*toWorld) : glm::mat3(1.0f);
  for (const Particle& p : particles) {
    const float age = std::max(0.0f, now - p.birth);
    // The lower limit on the life keeps the division finite. A fraction above 1 is harmless, since
    // keyAt clamps it.
    const float u = age / std::max(p.death - p.birth, 1e-6f);
    Vec3 position, velocity;
    motion(p, age, a, s.drag, position, velocity);
    render::ParticleInstance& inst = out.emplace_back();
    const Color c = keyAt(s.colors, u);
    inst.color = glm::vec4(c.r, c.g, c.b, c.a);
    inst.size = keyAt(s.sizes, u) * p.sizeScale;
    inst.rotation = p.rotation + p.spin * age;
    inst.position = toWorld ? Vec3(*toWorld * glm::vec4(position, 1.0f)) : position;
    // The streak trails behind the particle, opposite to its velocity: a speed of 10 with a
    // stretch of 0.1 gives one world unit. The velocity is turned into world space first.
    if (s.stretch != 0) inst.stretch = -(axes * velocity) * s.stretch;
  }
}

// ---------------------------------------------------------------- the emitter

void ParticleEmitter::reflect(TypeBuilder<ParticleEmitter>& t) {
  settingField(t, "playOnAwake", &ParticleSettings::playOnAwake);
  settingField(t, "startDelay", &ParticleSettings::startDelay);
  settingField(t, "looping", &ParticleSettings::looping);
  settingField(t, "duration", &ParticleSettings::duration);
  settingField(t, "burst", &ParticleSettings::burst);
  settingField(t, "rate", &ParticleSettings::rate);
  settingField(t, "ratePerDistance", &ParticleSettings::ratePerDistance);
  settingField(t, "maxParticles", &ParticleSettings::maxParticles);
  settingField(t, "lifeTime", &ParticleSettings::lifeTime);
  settingField(t, "startSpeed", &ParticleSettings::startSpeed);
  settingField(t, "direction", &ParticleSettings::direction);
  settingField(t, "spread", &ParticleSettings::spread);
  settingField(t, "emitRadius", &ParticleSettings::emitRadius);
  settingField(t, "gravity", &ParticleSettings::gravity);
  settingField(t, "drag", &ParticleSettings::drag);
  settingField(t, "spin", &ParticleSettings::spin);
  settingField(t, "sizes", &ParticleSettings::sizes);
  settingField(t, "sizeRandom", &ParticleSettings::sizeRandom);
  settingField(t, "colors", &ParticleSettings::colors);
  settingField(t, "stretch", &ParticleSettings::stretch);
  settingField(t, "blend", &ParticleSettings::blend);
  settingField(t, "shape", &ParticleSettings::shape);
  settingField(t, "worldSpace", &ParticleSettings::worldSpace);
  settingField(t, "autoDestroy", &ParticleSettings::autoDestroy);
  settingField(t, "keepOnDestroy", &ParticleSettings::keepOnDestroy);
  t.op("Play", &ParticleEmitter::Play);
  t.op("Stop", &ParticleEmitter::Stop);
  t.op("Clear", &ParticleEmitter::Clear);
  t.op("Emit", &ParticleEmitter::Emit);
}

float ParticleEmitter::now() const {
  // The subtraction happens in double and only the small difference is narrowed, so precision does
  // not suffer from a long running game clock.
  return float(engine().time() - cloud_.epoch);
}

// Position and rotation only, no scale. ParticleCloud::write relies on that when it inverts the
// rotation by transposing it.
glm::mat4 ParticleEmitter::emitterMatrix() const {
  return glm::translate(glm::mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
}

float ParticleEmitter::random() {
  // xorshift32: small, fast, and the emitter's own.
  rng_ ^= rng_ << 13;
  // The state must never be zero, because xorshift would then return zero for ever; onCreate sets
  // the lowest bit for this reason.
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

Vec3 ParticleEmitter::randomDirection() {
  // A zero direction has no axis to normalise, so the cone falls back to forward.
  const Vec3 axis = normalizedOrZero(direction) == kVecZero ? kVecForward : glm::normalize(direction);
  const float cosMax = std::cos(std::clamp(spread, 0.0f, 180.0f) * kPi / 180.0f);
  // Equal steps in z cover equal areas of a sphere, so directions are spread evenly over the cone
  // instead of crowding its axis. A spread of 0 makes z exactly 1, 180 lets it range from 1 to -1,
  // and at 90 a draw of 0.25 gives z = 0.75 and r of about 0.66.
  const float z = 1 - random() * (1 - cosMax);
  const float r = std::sqrt(std::max(0.0f, 1 - z * z));
  const float phi = random() * 2 * kPi;
  const Vec3 local(r * std::cos(phi), r * std::sin(phi), z);
  return fromToRotation(kVecForward, axis) * local;
}

void ParticleEmitter::spawn(int count, Vec3 from, Vec3 to, float t0, float t1) {
  if (count <= 0) return;
  // maxParticles can be lowered below the live count, and the room must not go negative then.
  const int room = std::max(0, maxParticles - int(cloud_.size()));
  count = std::min(count, room);
  if (count <= 0 || !system_) return;
  // The system may grant fewer than asked. From here on the places count as live, so any left
  // unused must be released.
  count = system_->claim(count);
  const float t = now();
  // World-space particles take the emitter's rotation at birth and keep it. Local ones stay
  // unrotated because emitterMatrix is applied when drawing; doing both would turn them twice.
  const Quat rotation = worldSpace ? transform().rotation() : kQuatIdentity;
  int born = 0;
  for (int i = 0; i < count; ++i) {
    // Births sit at the middles of equal steps: four land at 0.125, 0.375, 0.625 and 0.875 of the
    // path. A lone one is born at its end.
    const float f = count == 1 ? 1.0f : (float(i) + 0.5f) / float(count);
    ParticleCloud::Particle p;
    // A birth may lie earlier than the current time, so when first drawn the particle has already
    // moved for the time since then.
    p.birth = t0 + (t1 - t0) * f;
    p.death = p.birth + lifeTime.x + (lifeTime.y - lifeTime.x) * random();
    Vec3 offset(0);
    // The cube root makes the density even through the volume; a plain random radius would crowd
    // the centre. The offset direction comes from the same cone as the velocity.
    if (emitRadius > 0) offset = randomDirection() * (emitRadius * std::cbrt(random()));
    p.position = (worldSpace ? from + (to - from) * f : Vec3(0)) + rotation * offset;
    const float speed = startSpeed.x + (startSpeed.y - startSpeed.x) * random();
    p.velocity = rotation * randomDirection() * speed;
    p.sizeScale = 1 + sizeRandom * (2 * random() - 1);
    p.rotation = random() * 2 * kPi;
    p.spin = (spin.x + (spin.y - spin.x) * random()) * (random() < 0.5f ? -1.0f : 1.0f) * kPi / 180.0f;
    if (p.death <= t) continue;  // born and gone within the frame
    cloud_.particles.push_back(p);
    ++born;
  }
  if (born < count) system_->release(count - born);
}

void ParticleEmitter::Play() {
  // Calling this again while emitting restarts the delay and allows another burst; live particles
  // are not touched.
  emitting_ = true;
  burstDone_ = false;
  carry_ = 0;
  startAt_ = now() + std::max(0.0f, startDelay);
}

void ParticleEmitter::Stop() {
  emitting_ = false;
}

void ParticleEmitter::Clear() {
  // The release needs the count, so it has to come before the cloud is emptied.
  if (system_) system_->release(int(cloud_.size()));
  cloud_.particles.clear();
  cloud_.updateBounds(*this);
}

// Works whether or not the emitter is emitting, and is still subject to both limits. The bounds
// are refreshed at once so the new particles can be culled correctly before the next late frame.
void ParticleEmitter::Emit(int32_t count) {
  const Vec3 here = worldSpace ? transform().position() : Vec3(0);
  const float t = now();
  spawn(count, here, here, t, t);
  cloud_.updateBounds(*this);
}

render::Bounds ParticleEmitter::worldBounds() const {
  if (worldSpace) return cloud_.bounds;
  // Local particles follow the emitter, so their box is placed with its current transform, not the
  // one at the last frame step.
  const glm::mat4 m = emitterMatrix();
  return cloud_.worldBounds(&m);
}

void ParticleEmitter::writeInstances(std::vector<render::ParticleInstance>& out) const {
  const glm::mat4 m = emitterMatrix();
  cloud_.write(*this, now(), worldSpace ? nullptr : &m, Vec3(0, -kGravity, 0), out);
}

void ParticleEmitter::onCreate() {
  system_ = &ParticleSystem::of(engine());
  rng_ = system_->nextSeed() | 1u;
  cloud_.epoch = engine().time();
}

void ParticleEmitter::onStart() {
  if (playOnAwake) Play();
}

void ParticleEmitter::onLateFrame() {
  const float t = now();
  // Expiring first frees places that this frame's births can use.
  if (const size_t dead = cloud_.expire(t); dead && system_) system_->release(int(dead));
  const Vec3 here = worldSpace ? transform().position() : Vec3(0);
  // The first step has no previous place or time. Starting from the current ones avoids a trail
  // from the origin.
  if (!hasLast_) {
    lastPosition_ = here;
    lastTime_ = t;
    hasLast_ = true;
  }
  if (emitting_ && t >= startAt_) {
    const float end = looping ? std::numeric_limits<float>::infinity() : startAt_ + std::max(0.0f, duration);
    if (!burstDone_) {
      burstDone_ = true;
      // The burst is placed at the current time and position, not spread along the path.
      spawn(burst, here, here, t, t);
    }
    // Continuous emission over the part of this frame's path that lies in the emission's time.
    const float t0 = std::max(lastTime_, startAt_), t1 = std::min(t, end);
    if (t1 > t0) {
      const float span = t - lastTime_;
      // The part of the path that matches the emission's time. For a frame from 1.00 to 1.10 s
      // with startAt_ at 1.05, a is 0.5 and b is 1, so births cover only the second half of the
      // move.
      const float a = span > 0 ? (t0 - lastTime_) / span : 0.0f,
                  b = span > 0 ? (t1 - lastTime_) / span : 1.0f;
      const Vec3 from = lastPosition_ + (here - lastPosition_) * a,
                 to = lastPosition_ + (here - lastPosition_) * b;
      // Fractions are carried over so that low rates still add up. At 50 per second and 0.016 s
      // frames, the first frame owes 0.8 and births none; the next owes 1.6, births one and
      // carries 0.6.
      const float owed = carry_ + rate * (t1 - t0) + ratePerDistance * glm::length(to - from);
      const int n = int(std::floor(owed));
      carry_ = owed - float(n);
      spawn(n, from, to, t0, t1);
    }
    if (!looping && t >= end) emitting_ = false;
  }
  // Updated even while not emitting, so a later Play does not draw a trail from a stale place.
  lastPosition_ = here;
  lastTime_ = t;
  cloud_.updateBounds(*this);
  // burstDone_ keeps an emitter that has not begun yet from being destroyed for having no
  // particles.
  if (autoDestroy && !emitting_ && burstDone_ && cloud_.empty() && !object().destroyPending())
    engine().destroy(object());
}

void ParticleEmitter::onEnable() {
  // Looks the system up here too, so tracking does not depend on onCreate having set it.
  if (!system_) system_ = &ParticleSystem::of(engine());
  system_->track(*this);
}

// Only stops the drawing; the particles stay in the cloud and keep counting as live.
void ParticleEmitter::onDisable() {
  if (system_) system_->untrack(*this);
}

void ParticleEmitter::onDestroy() {
  if (!system_) return;
  // untrack ignores an emitter that is not tracked, so this may follow onDisable.
  system_->untrack(*this);
  if (keepOnDestroy && !cloud_.empty()) {
    system_->linger(*this);  // the count of live particles moves with them
  } else {
    system_->release(int(cloud_.size()));
  }
  cloud_.particles.clear();
}

}  // namespace quelmo
