/*
 * Cuts a template's path down to its last part and creates tracers whose particles stop where the
 * shot does.
 */
#include "weapons/weapon_effects.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/render/particle_emitter.h"

namespace quelmo::weapons {

std::string templateName(const Template& t) {
  const std::string& path = t.path();
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

SceneObject& launchTracer(Engine& engine, const Template& tracer, Vec3 origin, Quat aim, float reach) {
  return engine.instantiate(tracer, origin, aim, nullptr, [reach](SceneObject& o) {
    for (ParticleEmitter* e : o.getComponents<ParticleEmitter>()) {
      const float speed = std::max(e->startSpeed.x, e->startSpeed.y);
      // Particles that stand still would divide by zero below.
      if (speed <= 0) continue;
      const float life = std::max(reach, 0.0f) / speed;
      // A reach of 100 at speed 400 allows 0.25 s; shorter lifetimes stay as they are.
      e->lifeTime = Vec2(std::min(e->lifeTime.x, life), std::min(e->lifeTime.y, life));
    }
  });
}

}  // namespace quelmo::weapons
