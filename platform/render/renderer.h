#pragma once

#include "platform/render/frame_scene.h"
#include "platform/render/handles.h"
#include "platform/render/image.h"
#include "platform/render/mesh_data.h"
#include "platform/render/overlay_batch.h"
#include "platform/render/primitives.h"
#include "platform/render/quality.h"

#include <glm/glm.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quelmo::render {

class RenderDevice;

struct RendererSettings {
  bool headless = false;  // no GL at all; same API, nothing is drawn
  int qualityLevel = 2;
  glm::ivec2 headlessScreenSize{1280, 720};  // the screen a headless renderer pretends to have
};

struct TextureSettings {
  std::string name;    // shown in the interface's recorded calls and in errors
  bool repeat = true;  // wrap mode; off clamps to the edge
  bool smooth = true;  // linear filtering; off: nearest texel
  bool mipmaps = true;
};

// Counts of the last rendered frame; headless renderers count too (culling runs the same way).
struct FrameStats {
  int cameras = 0;     // cameras that drew
  int itemsDrawn = 0;  // draw items that passed enable, layer and frustum tests, summed over cameras
  int drawCalls = 0;
  int64_t triangles = 0;
  int overlayQuads = 0;
  int particlesDrawn = 0;  // particles of the batches that passed the layer and frustum tests, all cameras
};

// The forward renderer. One per window (or one headless per engine). Not thread-safe: main thread only.
// A GL renderer needs the window's GL 3.3 core context current while it is created, used and destroyed.
//
// Per frame:   beginFrame(size) -> render(scene) [-> overlay() ... -> flushOverlay()] -> interface
//              -> captureFrame() if wanted -> Window::swap().
class Renderer {
 public:
  // Fails (nothing, with the reason) only for a GL renderer whose context lacks GL 3.3 or whose shaders
  // do not build.
  [[nodiscard]] static std::unique_ptr<Renderer> create(const RendererSettings& settings,
                                                        std::string* error = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool headless() const { return headless_; }

  // --- Meshes. Bad data throws std::invalid_argument with MeshData::validate's reason.
  MeshId createMesh(const MeshData& mesh);
  // One mesh with a version per quality level (index 0..3); a shorter list repeats its last entry.
  MeshId createMesh(const std::vector<MeshData>& byQuality);
  void destroyMesh(MeshId id);
  bool alive(MeshId id) const;
  // Local bounds of the mesh (of its current quality version); nothing for a dead handle.
  std::optional<Bounds> meshBounds(MeshId id) const;
  // The shared mesh of a primitive in its default size, tessellated for the current quality level.
  // Owned by the renderer; do not destroy it.
  MeshId primitiveMesh(PrimitiveShape shape);

  // --- Textures (RGBA8, uploaded bottom row first so uv (0, 0) is the picture's bottom left).
  TextureId createTexture(const Image& image, const TextureSettings& settings = {});
  // Replaces the pixels (the size may change).
  void updateTexture(TextureId id, const Image& image);
  void destroyTexture(TextureId id);
  bool alive(TextureId id) const;
  glm::ivec2 textureSize(TextureId id) const;   // zero for a dead handle
  std::string textureName(TextureId id) const;  // empty for a dead handle
  // The GL texture object (0 when headless or dead), for drawing with other GL code (the interface).
  uint32_t glTexture(TextureId id) const;

  // --- Quality (see README). Out-of-range levels clamp to 0..3. Takes effect at the next frame,
  // anti-aliasing included.
  void setQualityLevel(int level);
  int qualityLevel() const { return quality_.level; }
  const QualitySettings& quality() const { return quality_; }

  // --- Frames.
  // `drawableSize` in pixels (Window::drawableSize); ignored when headless (headlessScreenSize is used).
  void beginFrame(glm::ivec2 drawableSize);
  glm::ivec2 screenSize() const { return screenSize_; }
  // Draws the active cameras in rising depth order, each into its viewport.
  void render(const FrameScene& scene);
  // Whether any active camera of `cameras` with a layer of `layerMask` sees `bounds` (world space), for
  // the screen of the current frame: what nobody sees need not be built for drawing.
  bool seenByAnyCamera(std::span<const Camera> cameras, const Bounds& bounds, uint32_t layerMask = 1) const;
  // 2D shapes for retained widgets, drawn by flushOverlay() over the scene.
  OverlayBatch& overlay() { return overlay_; }
  void flushOverlay();
  const FrameStats& stats() const { return stats_; }

  // What the frame shows now (call after drawing, before the window's swap). A headless frame holds
  // the clear colours of the cameras that drew, each in its viewport, and nothing else.
  Image captureFrame();
  [[nodiscard]] bool saveScreenshot(const std::filesystem::path& path, std::string* error = nullptr);

  struct MeshRecord;
  struct TextureRecord;

 private:
  Renderer(const RendererSettings& settings, std::unique_ptr<RenderDevice> device);
  const MeshRecord* findMesh(MeshId id) const;
  const TextureRecord* findTexture(TextureId id) const;
  TextureRecord* findTexture(TextureId id);
  void renderCamera(const Camera& camera, const FrameScene& scene);
  void collectShadowCasters(const Camera& camera, const FrameScene& scene);
  void collectParticles(const Camera& camera, const FrameScene& scene);

  bool headless_;
  glm::ivec2 headlessSize_;
  std::unique_ptr<RenderDevice> device_;
  QualitySettings quality_;
  glm::ivec2 screenSize_{0};
  FrameStats stats_;
  OverlayBatch overlay_;

  template <typename T>
  struct Slot {
    uint32_t generation = 0;  // even: free, odd: in use
    std::unique_ptr<T> record;
  };
  std::vector<Slot<MeshRecord>> meshes_;
  std::vector<Slot<TextureRecord>> textures_;
  std::array<MeshId, 6> primitives_{};
  TextureId white_{};
  std::array<TextureId, 3> particleTextures_{};  // by ParticleShape

  // Reused per frame so that drawing allocates nothing once warm.
  struct Scratch;
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace quelmo::render
