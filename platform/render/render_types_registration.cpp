/*
 * Adds the rendering components to the given registry, the particle emitter among them.
 */
#include "platform/render/render_types_registration.h"

#include "platform/render/camera_component.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"

namespace quelmo::render {

void registerTypes(TypeRegistry& registry) {
  // Qualified because render has its own Camera, which the bare name would find first.
  registry.add<quelmo::Camera>();
  registry.add<MeshRenderer>();
  registry.add<Light>();
  registry.add<RenderSettings>();
  registry.add<ParticleEmitter>();
}

}  // namespace quelmo::render
