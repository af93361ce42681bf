/*
 * Draws frames through a RenderDevice and owns the meshes and textures that callers name by id.
 * beginFrame fixes the screen size and clears the counters and the overlay. render then sorts the
 * scene's cameras and, for each, fills one shared CameraPass with visible meshes, lights, shadow
 * casters and particles, which the device draws before the next camera reuses it. flushOverlay
 * draws the queued overlay quads. An id pairs an index with a generation, so one kept after its
 * resource is destroyed finds nothing.
 */
#include "platform/render/renderer.h"

#include "platform/render/particle_art.h"
#include "platform/render/render_device.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace quelmo::render {

struct Renderer::MeshRecord {
  std::string name;
  std::vector<GpuMesh> uploads;  // what to release; `gpu` may name one upload for several levels
  std::array<GpuMesh, kQualityLevelCount> gpu{};
  std::array<std::vector<SubMesh>, kQualityLevelCount> ranges;
  std::array<Bounds, kQualityLevelCount> bounds{};
  bool shared = false;  // a primitive the renderer owns
};

struct Renderer::TextureRecord {
  GpuTexture gpu;
  glm::ivec2 size{0};
  TextureSettings settings;
  // Sends ranges that use the texture to the blended list, even when the material's colour is
  // opaque.
  bool hasAlpha = false;
};

// Buffers reused between cameras and frames. The pass points into sortedParticles, so its contents
// hold only until the next camera is prepared.
struct Renderer::Scratch {
  CameraPass pass;
  std::vector<ParticleInstance> sortedParticles;
  std::vector<std::pair<float, uint32_t>> particleOrder;
  std::vector<size_t> particleOffsets;
  std::vector<const Camera*> cameras;
  std::vector<uint32_t> overlayTextures;
};

namespace {

constexpr Material kDefaultMaterial{};

// Reads the fourth byte of each RGBA pixel; a single alpha of 254 makes the whole image count as
// translucent.
bool anyTranslucent(const Image& image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) {
    if (image.rgba[i] != 255) return true;
  }
  return false;
}

struct Frustum {
  std::array<glm::vec4, 6> planes;
  // Takes the planes from the rows of a projection-view matrix: x >= -w, the left side, is row 3
  // plus row 0. The planes stay unnormalised because intersects needs only the sign.
  explicit Frustum(const glm::mat4& m) {
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
              row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  }
  // Tests the box corner farthest along each plane's inward normal. With normal (1,0,0) and w 1, a
  // box at x -3 with half size 1 gives -3 + 1 + 1 = -1 and is outside. A box near a frustum corner
  // can pass unseen, which only costs a draw.
  bool intersects(glm::vec3 centre, glm::vec3 extent) const {
    for (const glm::vec4& p : planes) {
      glm::vec3 n(p);
      if (glm::dot(n, centre) + glm::dot(glm::abs(n), extent) + p.w < 0.0f) return false;
    }
    return true;
  }
};

// An odd generation marks a slot in use, an even one a free slot. A first id has generation 1;
// destroying makes it 2 and reuse 3, so the old id no longer matches.
template <typename T, typename Id>
Id allocate(std::vector<T>& slots, auto record) {
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].generation % 2 == 0) {
      slots[i].generation++;
      slots[i].record = std::move(record);
      return Id{uint32_t(i), slots[i].generation};
    }
  }
  slots.emplace_back();
  slots.back().generation = 1;
  slots.back().record = std::move(record);
  return Id{uint32_t(slots.size() - 1), 1};
}

}  // namespace

// Returns null when the device cannot be made; only the GL path is given `error`.
std::unique_ptr<Renderer> Renderer::create(const RendererSettings& settings, std::string* error) {
  std::unique_ptr<RenderDevice> device = settings.headless ? makeNullDevice() : makeGlDevice(error);
  if (!device) return nullptr;
  return std::unique_ptr<Renderer>(new Renderer(settings, std::move(device)));
}

// The device must be in place before the body runs, because the built-in textures are uploaded
// through createTexture.
Renderer::Renderer(const RendererSettings& settings, std::unique_ptr<RenderDevice> device)
    : headless_(settings.headless),
      headlessSize_(settings.headlessScreenSize),
      device_(std::move(device)),
      quality_(qualitySettings(settings.qualityLevel)),
      overlay_(*this),
      scratch_(std::make_unique<Scratch>()) {
  TextureSettings white;
  white.name = "white";
  white.mipmaps = false;
  white_ = createTexture(Image(1, 1, 0xFFFFFFFFu), white);
  for (ParticleShape shape : {ParticleShape::Soft, ParticleShape::Puff, ParticleShape::Spark}) {
    TextureSettings settings;
    settings.name = particleShapeName(shape);
    settings.repeat = false;
    particleTextures_[size_t(shape)] = createTexture(particleImage(shape), settings);
  }
}

// The body runs while device_ still exists. It also releases the shared primitives, which
// destroyMesh refuses to do; freed slots have no record and are skipped.
Renderer::~Renderer() {
  for (auto& slot : meshes_) {
    if (slot.record) {
      for (const GpuMesh& gpu : slot.record->uploads) device_->releaseMesh(gpu);
    }
  }
  for (auto& slot : textures_) {
    if (slot.record) device_->releaseTexture(slot.record->gpu);
  }
}

MeshId Renderer::createMesh(const MeshData& mesh) {
  return createMesh(std::vector<MeshData>{mesh});
}

// Entry i serves quality level i, and the last entry serves the levels beyond the list: with two
// entries, a level 2 reuses the upload of level 1. All entries are validated before the first
// upload, so bad data throws with nothing on the device.
MeshId Renderer::createMesh(const std::vector<MeshData>& byQuality) {
  if (byQuality.empty()) throw std::invalid_argument("createMesh: no mesh data given");
  for (const MeshData& m : byQuality) {
    if (std::string why = m.validate(); !why.empty()) throw std::invalid_argument(why);
  }
  auto record = std::make_unique<MeshRecord>();
  record->name = byQuality.front().name;
  for (size_t level = 0; level < size_t(kQualityLevelCount); ++level) {
    const MeshData& m = byQuality[std::min(level, byQuality.size() - 1)];
    // A repeated entry shares the upload of the previous level.
    if (level > 0 && level >= byQuality.size()) {
      record->gpu[level] = record->gpu[level - 1];
      record->ranges[level] = record->ranges[level - 1];
      record->bounds[level] = record->bounds[level - 1];
      continue;
    }
    record->gpu[level] = device_->uploadMesh(m);
    record->uploads.push_back(record->gpu[level]);
    record->ranges[level] = m.drawRanges();
    record->bounds[level] = m.bounds();
  }
  return allocate<Slot<MeshRecord>, MeshId>(meshes_, std::move(record));
}

// Ignores stale ids and shared primitives. The generation becomes even, which frees the slot and
// invalidates ids still held.
void Renderer::destroyMesh(MeshId id) {
  if (!alive(id)) return;
  auto& slot = meshes_[id.index];
  if (slot.record->shared) return;
  for (const GpuMesh& gpu : slot.record->uploads) device_->releaseMesh(gpu);
  slot.record.reset();
  slot.generation++;
}

const Renderer::MeshRecord* Renderer::findMesh(MeshId id) const {
  if (!id.valid() || id.index >= meshes_.size() || meshes_[id.index].generation != id.generation)
    return nullptr;
  return meshes_[id.index].record.get();
}

bool Renderer::alive(MeshId id) const {
  return findMesh(id) != nullptr;
}

std::optional<Bounds> Renderer::meshBounds(MeshId id) const {
  const MeshRecord* m = findMesh(id);
  if (!m) return std::nullopt;
  return m->bounds[size_t(quality_.level)];
}

// Builds the shape at every quality level on first use, then returns the same id to all callers.
// The shared flag keeps one caller from destroying it for the others.
MeshId Renderer::primitiveMesh(PrimitiveShape shape) {
  MeshId& id = primitives_[size_t(shape)];
  if (!alive(id)) {
    std::vector<MeshData> levels;
    for (int q = 0; q < kQualityLevelCount; ++q)
      levels.push_back(makePrimitive(shape, qualitySettings(q).primitiveDetail));
    id = createMesh(levels);
    meshes_[id.index].record->shared = true;
  }
  return id;
}

TextureId Renderer::createTexture(const Image& image, const TextureSettings& settings) {
  if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
    throw std::invalid_argument("createTexture \"" + settings.name +
                                "\": the image is empty or its pixel count is wrong");
  }
  auto record = std::make_unique<TextureRecord>();
  record->gpu = device_->uploadTexture(image, settings);
  record->size = glm::ivec2(image.width, image.height);
  record->settings = settings;
  record->hasAlpha = anyTranslucent(image);
  return allocate<Slot<TextureRecord>, TextureId>(textures_, std::move(record));
}

// Keeps the id and the original settings, so materials holding the id need no change. Alpha is
// examined again because the new image may move their ranges between the opaque and blended lists.
void Renderer::updateTexture(TextureId id, const Image& image) {
  TextureRecord* t = findTexture(id);
  if (!t) return;
  if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
    throw std::invalid_argument("updateTexture \"" + t->settings.name +
                                "\": the image is empty or its pixel count is wrong");
  }
  device_->updateTexture(t->gpu, image, t->settings);
  t->size = glm::ivec2(image.width, image.height);
  t->hasAlpha = anyTranslucent(image);
}

// The white texture is refused because it stands in wherever a texture is missing.
void Renderer::destroyTexture(TextureId id) {
  if (!alive(id) || id == white_) return;
  auto& slot = textures_[id.index];
  device_->releaseTexture(slot.record->gpu);
  slot.record.reset();
  slot.generation++;
}

const Renderer::TextureRecord* Renderer::findTexture(TextureId id) const {
  if (!id.valid() || id.index >= textures_.size() || textures_[id.index].generation != id.generation)
    return nullptr;
  return textures_[id.index].record.get();
}

Renderer::TextureRecord* Renderer::findTexture(TextureId id) {
  return const_cast<TextureRecord*>(std::as_const(*this).findTexture(id));
}

bool Renderer::alive(TextureId id) const {
  return findTexture(id) != nullptr;
}

glm::ivec2 Renderer::textureSize(TextureId id) const {
  const TextureRecord* t = findTexture(id);
  return t ? t->size : glm::ivec2(0);
}

std::string Renderer::textureName(TextureId id) const {
  const TextureRecord* t = findTexture(id);
  return t ? t->settings.name : std::string();
}

uint32_t Renderer::glTexture(TextureId id) const {
  const TextureRecord* t = findTexture(id);
  return t ? t->gpu.name : 0;
}

// Needs no new uploads, since each mesh record holds every level; later draws and meshBounds just
// index another entry.
void Renderer::setQualityLevel(int level) {
  quality_ = qualitySettings(level);
}

// Must come before render, which works out viewports from screenSize_. Headless ignores the given
// size; otherwise a 0 by 0 window counts as 1 by 1, so the aspect ratio stays defined.
void Renderer::beginFrame(glm::ivec2 drawableSize) {
  screenSize_ = headless_ ? headlessSize_ : glm::max(drawableSize, glm::ivec2(1));
  stats_ = FrameStats{};
  overlay_.clear();
  device_->beginFrame(screenSize_, quality_);
}

// Skips inactive cameras and viewports under one pixel wide or high. A camera of depth 1 draws
// after one of depth 0, and the stable sort keeps scene order for equal depths.
void Renderer::render(const FrameScene& scene) {
  auto& cams = scratch_->cameras;
  cams.clear();
  const glm::vec2 screen(screenSize_);
  for (const Camera& c : scene.cameras) {
    Rect vp = pixelViewport(c, screen);
    if (c.active && vp.width >= 1.0f && vp.height >= 1.0f) cams.push_back(&c);
  }
  std::stable_sort(cams.begin(), cams.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  for (const Camera* c : cams) renderCamera(*c, scene);
  device_->endScene();
}

// Culls and sorts the scene for one camera, then hands the pass to the device. The packets point
// at the scene's materials and the mesh records, so both must stay in place until drawCamera
// returns.
void Renderer::renderCamera(const Camera& camera, const FrameScene& scene) {
  CameraPass& pass = scratch_->pass;
  const glm::vec2 screen(screenSize_);
  pass.view = viewMatrix(camera);
  pass.projection = projectionMatrix(camera, screen);
  pass.position = glm::vec3(camera.world[3]);
  pass.viewport = pixelViewport(camera, screen);
  pass.clear = camera.clear;
  pass.clearColor = camera.clearColor;
  pass.sun = scene.sun;
  pass.ambient = scene.ambient;
  pass.fog = scene.fog;
  pass.fog.enabled = scene.fog.enabled && quality_.fog;
  pass.opaque.clear();
  pass.blended.clear();

  // The nearest lights whose reach comes closest to the camera.
  pass.pointLights.clear();
  for (const PointLight& light : scene.pointLights) {
    if (light.enabled && light.intensity > 0.0f && light.range > 0.0f) pass.pointLights.push_back(light);
  }
  // Distance to the edge of the light's range, negative inside it. A light 10 away with range 8
  // scores 2 and beats one 5 away with range 1, which scores 4.
  auto reach = [&](const PointLight& l) { return glm::length(l.position - pass.position) - l.range; };
  std::stable_sort(pass.pointLights.begin(), pass.pointLights.end(),
                   [&](const PointLight& a, const PointLight& b) { return reach(a) < reach(b); });
  if (pass.pointLights.size() > size_t(quality_.maxPointLights))
    pass.pointLights.resize(size_t(quality_.maxPointLights));

  const Frustum frustum(pass.projection * pass.view);
  const glm::vec3 forward = glm::normalize(glm::vec3(camera.world[2]));
  const size_t level = size_t(quality_.level);
  const uint32_t white = glTexture(white_);
  for (const DrawItem& item : scene.items) {
    if (!item.enabled || (item.layerMask & camera.cullingMask) == 0) continue;
    const MeshRecord* mesh = findMesh(item.mesh);
    if (!mesh) continue;
    const Bounds& b = mesh->bounds[level];
    glm::vec3 centre = glm::vec3(item.world * glm::vec4(b.center(), 1.0f));
    // World-aligned box around the transformed one. A cube of half size 1 turned 45 degrees about
    // Y gets 0.71 + 0.71, about 1.41, along X and Z.
    glm::mat3 axes(item.world);
    glm::vec3 half = b.size() * 0.5f;
    glm::vec3 extent = glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
    if (!frustum.intersects(centre, extent)) continue;
    stats_.itemsDrawn++;
    const float depth = glm::dot(centre - pass.position, forward);
    const auto& ranges = mesh->ranges[level];
    for (size_t i = 0; i < ranges.size(); ++i) {
      // Ranges beyond the materials repeat the last one: range 2 with two materials uses
      // materials[1].
      const Material* material = item.materials.empty()
                                     ? &kDefaultMaterial
                                     : &item.materials[std::min(i, item.materials.size() - 1)];
      const TextureRecord* tex = findTexture(material->texture);
      DrawPacket packet{&mesh->gpu[level],           ranges[i],  material,
                        tex ? tex->gpu.name : white, item.world, depth};
      // An alpha such as 0.9995 still counts as opaque, while a translucent texture forces
      // blending whatever the colour.
      bool blended = material->color.a < 0.999f || (tex && tex->hasAlpha);
      (blended ? pass.blended : pass.opaque).push_back(packet);
      stats_.triangles += ranges[i].indexCount / 3;
    }
  }
  // Front to back lets the depth test skip hidden fragments; blending needs back to front.
  std::stable_sort(pass.opaque.begin(), pass.opaque.end(),
                   [](const DrawPacket& a, const DrawPacket& b) { return a.viewDepth < b.viewDepth; });
  std::stable_sort(pass.blended.begin(), pass.blended.end(),
                   [](const DrawPacket& a, const DrawPacket& b) { return a.viewDepth > b.viewDepth; });
  collectShadowCasters(camera, scene);
  collectParticles(camera, scene);
  stats_.drawCalls += device_->drawCamera(pass, quality_);
  stats_.cameras++;
}

// Fits the sun's shadow map around the near part of the view and lists what is drawn into it.
// Casters come from the whole scene, not the visible items, because an object outside the view can
// throw a shadow into it.
void Renderer::collectShadowCasters(const Camera& camera, const FrameScene& scene) {
  CameraPass& pass = scratch_->pass;
  pass.shadowCasters.clear();
  pass.shadows = quality_.shadowMapSize > 0 && scene.sun.enabled && scene.sun.intensity > 0.0f &&
                 glm::length(scene.sun.direction) > 0.0f;
  if (!pass.shadows) return;
  // The part of the view that gets shadows: the frustum from the near plane to the shadow distance,
  // wrapped in a sphere so the map does not change size as the camera turns.
  const glm::vec2 screen(screenSize_);
  const float nearClip = std::max(camera.nearClip, 1e-4f);
  // With a near clip of 0.1, far clip of 500 and shadow distance of 60, shadows span 0.1 to 60.
  // The 0.01 keeps the slice from collapsing when the shadow distance lies before the near clip.
  const float farClip = std::max(std::min(quality_.shadowDistance, camera.farClip), nearClip + 0.01f);
  const glm::vec3 right = glm::normalize(glm::vec3(camera.world[0]));
  const glm::vec3 up = glm::normalize(glm::vec3(camera.world[1]));
  const glm::vec3 forward = glm::normalize(glm::vec3(camera.world[2]));
  const float centreDistance = (nearClip + farClip) * 0.5f;
  const glm::vec3 centre = pass.position + forward * centreDistance;
  float radius = 0.0f;
  for (float d : {nearClip, farClip}) {
    const Rect r = viewRectAt(camera, screen, d);
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    for (glm::vec2 corner : {glm::vec2(x0, y0), glm::vec2(x1, y0), glm::vec2(x1, y1), glm::vec2(x0, y1)}) {
      glm::vec3 p = pass.position + forward * d + right * corner.x + up * corner.y;
      radius = std::max(radius, glm::length(p - centre));
    }
  }
  // Whole units absorb small rounding differences between frames, which would otherwise change the
  // texel size and defeat the snapping below.
  radius = std::ceil(radius);
  const glm::vec3 toLight = -glm::normalize(scene.sun.direction);
  // lookAt needs an up vector that is not parallel to the view, so a sun almost straight above or
  // below uses Z.
  const glm::vec3 lightUp = std::abs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // Casters up to three radii towards the sun still throw shadows into the sphere.
  const glm::mat4 lightView = glm::lookAt(centre + toLight * radius * 3.0f, centre, lightUp);
  // Seen from three radii away, the sphere fills depths of two to four radii: with radius 10, from
  // 20 to 40. Depths 0 to 20 are left for casters in front of it.
  glm::mat4 lightProjection = glm::ortho(-radius, radius, -radius, radius, 0.0f, radius * 4.0f);
  // Move the map in whole texels only, so shadow edges do not crawl while the camera moves.
  const float halfSize = float(quality_.shadowMapSize) * 0.5f;
  // Finds where the world origin falls in texels and shifts the projection to the nearest whole
  // one. For a 2048 map, x = 0.3 is texel 307.2, so the offset is -0.2 / 1024. An orthographic w
  // stays 1, so no divide is needed.
  glm::vec4 origin = lightProjection * lightView * glm::vec4(0, 0, 0, 1);
  glm::vec2 texels = glm::vec2(origin) * halfSize;
  glm::vec2 offset = (glm::round(texels) - texels) / halfSize;
  lightProjection[3][0] += offset.x;
  lightProjection[3][1] += offset.y;
  pass.shadowMatrix = lightProjection * lightView;
  // World size of one texel: radius 50 and a 2048 map give 100 / 2048, about 0.05.
  pass.shadowTexelWorld = 2.0f * radius / float(quality_.shadowMapSize);

  const Frustum volume(pass.shadowMatrix);
  const size_t level = size_t(quality_.level);
  for (const DrawItem& item : scene.items) {
    if (!item.enabled || !item.castsShadows || (item.layerMask & camera.cullingMask) == 0) continue;
    const MeshRecord* mesh = findMesh(item.mesh);
    if (!mesh) continue;
    const Bounds& b = mesh->bounds[level];
    glm::vec3 c = glm::vec3(item.world * glm::vec4(b.center(), 1.0f));
    glm::mat3 axes(item.world);
    glm::vec3 half = b.size() * 0.5f;
    glm::vec3 extent = glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
    if (!volume.intersects(c, extent)) continue;
    const auto& ranges = mesh->ranges[level];
    for (size_t i = 0; i < ranges.size(); ++i) {
      const Material* material = item.materials.empty()
                                     ? &kDefaultMaterial
                                     : &item.materials[std::min(i, item.materials.size() - 1)];
      // Decided per range, so a mesh can cast from its solid parts alone. Only the colour's alpha
      // counts here, not the texture's.
      if (material->unlit || material->color.a < 0.999f) continue;
      pass.shadowCasters.push_back(DrawPacket{&mesh->gpu[level], ranges[i], material, 0, item.world, 0.0f});
    }
  }
}

// Applies the same active, layer and viewport tests as drawing, so a caller can skip work for
// bounds nobody sees. It relies on the screen size set by beginFrame.
bool Renderer::seenByAnyCamera(std::span<const Camera> cameras, const Bounds& bounds,
                               uint32_t layerMask) const {
  const glm::vec2 screen(screenSize_);
  for (const Camera& c : cameras) {
    if (!c.active || (c.cullingMask & layerMask) == 0) continue;
    const Rect vp = pixelViewport(c, screen);
    if (vp.width < 1.0f || vp.height < 1.0f) continue;
    if (Frustum(projectionMatrix(c, screen) * viewMatrix(c))
            .intersects(bounds.center(), bounds.size() * 0.5f))
      return true;
  }
  return false;
}

// Alpha batches are copied into the sorted buffer; additive ones point straight at the scene's
// data, which must outlive the draw. A batch is culled as a whole by its bounds.
void Renderer::collectParticles(const Camera& camera, const FrameScene& scene) {
  CameraPass& pass = scratch_->pass;
  pass.particles.clear();
  if (scene.particles.empty()) return;
  const Frustum frustum(pass.projection * pass.view);
  const glm::vec3 forward = glm::normalize(glm::vec3(camera.world[2]));
  auto& sorted = scratch_->sortedParticles;
  auto& order = scratch_->particleOrder;
  sorted.clear();
  // Offsets into `sorted` first: it may grow while batches are added.
  std::vector<size_t>& offsets = scratch_->particleOffsets;
  offsets.clear();
  for (const ParticleBatch& batch : scene.particles) {
    if (batch.particles.empty() || (batch.layerMask & camera.cullingMask) == 0) continue;
    if (!frustum.intersects(batch.bounds.center(), batch.bounds.size() * 0.5f)) continue;
    ParticleDraw draw;
    draw.count = uint32_t(batch.particles.size());
    draw.blend = batch.blend;
    draw.shape = batch.shape;
    draw.texture = glTexture(particleTextures_[size_t(batch.shape)]);
    draw.viewDepth = glm::dot(batch.bounds.center() - pass.position, forward);
    if (batch.blend == ParticleBlend::Alpha) {
      // Back to front within the batch too.
      order.clear();
      for (uint32_t i = 0; i < draw.count; ++i)
        order.emplace_back(glm::dot(batch.particles[i].position - pass.position, forward), i);
      std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      offsets.push_back(sorted.size());
      for (const auto& [depth, i] : order) sorted.push_back(batch.particles[i]);
    } else {
      offsets.push_back(SIZE_MAX);
      draw.particles = batch.particles.data();
    }
    pass.particles.push_back(draw);
    stats_.particlesDrawn += int(draw.count);
  }
  // Must run before the sort, as offsets[i] matches particles[i] only in the order they were
  // added. Two alpha batches of 100 and 50 particles start at 0 and 100.
  for (size_t i = 0; i < pass.particles.size(); ++i)
    if (offsets[i] != SIZE_MAX) pass.particles[i].particles = sorted.data() + offsets[i];
  // Smoke and dust back to front, then fire and sparks over them: glowing particles shine through the
  // smoke they are in, and their own order does not matter.
  std::stable_sort(
      pass.particles.begin(), pass.particles.end(), [](const ParticleDraw& a, const ParticleDraw& b) {
        const bool aAdd = a.blend == ParticleBlend::Additive, bAdd = b.blend == ParticleBlend::Additive;
        // Alpha goes before additive whatever the depths; two additive batches compare equal, so
        // the stable sort leaves them in scene order.
        if (aAdd != bAdd) return bAdd;
        return !aAdd && a.viewDepth > b.viewDepth;
      });
}

// Passes one texture name per segment, in segment order, with white for a stale id. Clearing at
// the end means the quads are drawn once even if this is called again.
void Renderer::flushOverlay() {
  if (!overlay_.empty()) {
    auto& textures = scratch_->overlayTextures;
    textures.clear();
    const uint32_t white = glTexture(white_);
    for (const auto& segment : overlay_.segments()) {
      uint32_t name = glTexture(segment.texture);
      textures.push_back(name ? name : white);
    }
    device_->drawOverlay(overlay_, textures);
    stats_.overlayQuads += int(overlay_.quadCount());
    stats_.drawCalls += int(overlay_.segments().size());
  }
  overlay_.clear();
}

Image Renderer::captureFrame() {
  return device_->capture();
}

// The error_code form does not throw when the folders cannot be made, so the result is whatever
// writePng returns.
bool Renderer::saveScreenshot(const std::filesystem::path& path, std::string* error) {
  Image image = captureFrame();
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  return writePng(path, image, error);
}

}  // namespace quelmo::render
