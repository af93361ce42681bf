#pragma once

#include "platform/render/camera.h"
#include "platform/render/handles.h"
#include "platform/render/mesh_data.h"

#include <glm/glm.hpp>

#include <span>

namespace quelmo::render {

// How a surface looks. Colours are RGBA in 0..1 (the alpha below 1 makes the surface blend, drawn
// after the opaque ones, back to front). Plain values: a renderer's material array can be replaced
// or edited at any time; the next frame shows the change.
struct Material {
  glm::vec4 color{1.0f};
  TextureId texture{};  // none: plain colour
  glm::vec2 textureScale{1.0f};
  glm::vec2 textureOffset{0.0f};
  bool unlit = false;  // colour as given, no lights (fog still applies)
};

// One thing to draw this frame: material i draws sub-mesh i of the mesh; sub-meshes past the end of
// the array use its last material; an empty array draws in plain white.
struct DrawItem {
  MeshId mesh{};
  std::span<const Material> materials{};
  glm::mat4 world{1.0f};
  bool enabled = true;
  bool castsShadows = true;  // unlit and blended materials never cast
  uint32_t layerMask = 1;    // a camera draws the item when cullingMask & layerMask is not 0
};

struct DirectionalLight {
  glm::vec3 direction{0.3f, -1.0f, 0.4f};  // the way the light travels, world space (need not be unit)
  glm::vec3 color{1.0f, 0.96f, 0.88f};
  float intensity = 1.0f;
  bool enabled = true;
};

struct PointLight {
  glm::vec3 position{0.0f};
  glm::vec3 color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;  // no light beyond this distance
  bool enabled = true;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct Fog {
  bool enabled = false;
  FogMode mode = FogMode::Linear;
  glm::vec3 color{0.5f, 0.6f, 0.7f};
  float start = 0.0f;     // linear: no fog nearer than this distance from the camera
  float end = 300.0f;     // linear: full fog from here
  float density = 0.01f;  // exponential modes
};

// How particles mix with what is behind them: alpha blending (smoke, dust; drawn back to front) or
// additive (fire, sparks, tracers; order does not matter).
enum class ParticleBlend { Alpha, Additive };

// The picture of one particle: a soft round spot, a cloudy puff, or a spark (a hot core that falls off
// fast; stretched particles draw as streaks that fade towards their tail).
enum class ParticleShape { Soft, Puff, Spark };

// One camera-facing particle in world space.
struct ParticleInstance {
  glm::vec3 position{0.0f};
  float size = 1.0f;      // world units across
  glm::vec4 color{1.0f};  // alpha scales the picture's own
  // From the head to the tail of a streak (world units); zero draws a round billboard.
  glm::vec3 stretch{0.0f};
  float rotation = 0.0f;  // radians in the screen plane (round billboards)
};

// The particles of one emitter, drawn after every mesh of a camera with the depth test but without
// writing depth: the alpha-blended batches back to front, then the additive ones. `bounds` holds every
// particle whole (sizes included); cameras that cannot see it skip the batch.
struct ParticleBatch {
  std::span<const ParticleInstance> particles{};
  ParticleBlend blend = ParticleBlend::Alpha;
  ParticleShape shape = ParticleShape::Soft;
  Bounds bounds{};
  uint32_t layerMask = 1;
};

// Everything one frame shows. The spans must stay valid for the call to Renderer::render only.
struct FrameScene {
  std::span<const DrawItem> items{};
  std::span<const ParticleBatch> particles{};
  std::span<const Camera> cameras{};
  DirectionalLight sun{};
  std::span<const PointLight> pointLights{};
  glm::vec3 ambient{0.25f, 0.27f, 0.32f};
  Fog fog{};
};

}  // namespace quelmo::render
