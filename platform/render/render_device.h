#pragma once

// Internal to platform/render: what the renderer asks of a graphics back end. The renderer culls,
// sorts and picks lights; a device only turns the result into pixels (or, headless, into nothing).

#include "platform/render/frame_scene.h"
#include "platform/render/image.h"
#include "platform/render/mesh_data.h"
#include "platform/render/overlay_batch.h"
#include "platform/render/quality.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quelmo::render {

struct TextureSettings;

struct GpuMesh {
  uint32_t vertexArray = 0;
  uint32_t vertexBuffer = 0;
  uint32_t indexBuffer = 0;
};

struct GpuTexture {
  uint32_t name = 0;
};

// One sub-mesh to draw with one material.
struct DrawPacket {
  const GpuMesh* mesh = nullptr;
  SubMesh range;
  const Material* material = nullptr;
  uint32_t texture = 0;  // GL texture (the white one when the material has none)
  glm::mat4 world{1.0f};
  float viewDepth = 0.0f;  // for sorting blended packets back to front
};

// The particles of one batch as one camera draws them (sorted back to front for alpha blending).
struct ParticleDraw {
  const ParticleInstance* particles = nullptr;
  uint32_t count = 0;
  ParticleBlend blend = ParticleBlend::Alpha;
  ParticleShape shape = ParticleShape::Soft;
  uint32_t texture = 0;    // GL texture of the shape's picture
  float viewDepth = 0.0f;  // of the batch's centre
};

struct CameraPass {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 position{0.0f};
  Rect viewport;  // pixels, bottom left origin
  ClearMode clear = ClearMode::Color;
  glm::vec4 clearColor{0.0f};
  DirectionalLight sun;
  std::vector<PointLight> pointLights;  // already chosen for this camera
  glm::vec3 ambient{0.0f};
  Fog fog;  // disabled when the quality level has no fog
  std::vector<DrawPacket> opaque;
  std::vector<DrawPacket> blended;      // back to front
  std::vector<ParticleDraw> particles;  // after the meshes: alpha back to front, then additive
  // Sun shadows: casters drawn into a depth map seen through `shadowMatrix` (world to light clip space).
  bool shadows = false;
  glm::mat4 shadowMatrix{1.0f};
  float shadowTexelWorld = 0.0f;  // one shadow-map texel in world units
  std::vector<DrawPacket> shadowCasters;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  virtual GpuMesh uploadMesh(const MeshData& mesh) = 0;
  virtual void releaseMesh(const GpuMesh& mesh) = 0;
  virtual GpuTexture uploadTexture(const Image& image, const TextureSettings& settings) = 0;
  virtual void updateTexture(const GpuTexture& texture, const Image& image,
                             const TextureSettings& settings) = 0;
  virtual void releaseTexture(const GpuTexture& texture) = 0;

  virtual void beginFrame(glm::ivec2 screenSize, const QualitySettings& quality) = 0;
  // Returns the number of draw calls made.
  virtual int drawCamera(const CameraPass& pass, const QualitySettings& quality) = 0;
  // After the last camera: resolves anti-aliasing into the window's framebuffer.
  virtual void endScene() = 0;
  virtual void drawOverlay(const OverlayBatch& batch, const std::vector<uint32_t>& segmentTextures) = 0;
  virtual Image capture() = 0;
};

// Needs a current GL 3.3 core context. Null (with the reason) when shaders fail or GL is too old.
std::unique_ptr<RenderDevice> makeGlDevice(std::string* error);
std::unique_ptr<RenderDevice> makeNullDevice();

}  // namespace quelmo::render
