/*
 * Generates a hill landscape from its settings when the object is created. The fields are copied
 * into one settings value, from which come the heights, the collider's grid, the coloured mesh and
 * the answers to height queries, so that all of them describe the same ground. Heights are worked
 * out at each creation, whereas the mesh is looked up in an engine-wide cache first. The collider
 * and the renderer are both optional.
 */
#include "missions/KXHillTerrain.h"

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/core/engine.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/render_resources.h"

namespace TarnHeliproject {

using quelmo::Color;
using quelmo::missions::HillSettings;

namespace {

// The meshes made so far in this engine, by their settings, so that reloading a scene draws the same
// mesh again rather than handing the renderer a new copy each time.
struct TerrainMeshes {
  // Shared ownership lets a mesh outlive the object that first built it.
  std::map<std::string, std::shared_ptr<const quelmo::MeshResource>> bySettings;
};

// Writes everything the mesh depends on into one string. A new setting that changes shape or
// colour has to be added here too, or terrains differing only in it would share a mesh.
std::string keyOf(const KXHillTerrain& t) {
  std::ostringstream k;
  const HillSettings s = t.settings();
  k << s.size.x << ' ' << s.size.y << ' ' << s.samples << ' ' << s.seed << ' ' << s.hillHeight << ' '
    << s.featureSize << ' ' << s.flatBlend << ' ' << s.flatStrip.x << ' ' << s.flatStrip.y << ' '
    << s.ringCentre.x << ' ' << s.ringCentre.y << ' ' << s.ringRadius << ' ' << s.ringWidth << ' '
    << s.ringHeight;
  // The list's length varies, so each entry carries a mark that keeps areas and colours apart in
  // the key.
  for (const auto& a : s.flatAreas) k << " f" << a.x << ',' << a.y << ',' << a.z;
  // Alpha is left out because the vertex colours are always written opaque.
  for (const Color& c : {t.grassColor, t.earthColor, t.rockColor})
    k << " c" << c.r << ',' << c.g << ',' << c.b;
  return k.str();
}

// Blends from a to b with t held to 0..1, so callers may pass unbounded ramps; the result's alpha
// is 1.
glm::vec4 mix(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return glm::vec4(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}

}  // namespace

void KXHillTerrain::reflect(quelmo::TypeBuilder<KXHillTerrain>& t) {
  t.field("size", &KXHillTerrain::size);
  t.field("samples", &KXHillTerrain::samples);
  t.field("seed", &KXHillTerrain::seed);
  t.field("hillHeight", &KXHillTerrain::hillHeight);
  t.field("featureSize", &KXHillTerrain::featureSize);
  t.field("flatAreas", &KXHillTerrain::flatAreas);
  t.field("flatBlend", &KXHillTerrain::flatBlend);
  t.field("flatStrip", &KXHillTerrain::flatStrip);
  t.field("ringCentre", &KXHillTerrain::ringCentre);
  t.field("ringRadius", &KXHillTerrain::ringRadius);
  t.field("ringWidth", &KXHillTerrain::ringWidth);
  t.field("ringHeight", &KXHillTerrain::ringHeight);
  t.field("grassColor", &KXHillTerrain::grassColor);
  t.field("earthColor", &KXHillTerrain::earthColor);
  t.field("rockColor", &KXHillTerrain::rockColor);
}

HillSettings KXHillTerrain::settings() const {
  HillSettings s;
  s.size = size;
  s.samples = samples;
  // A negative seed wraps to a large unsigned one: -1 becomes 4294967295.
  s.seed = static_cast<uint32_t>(seed);
  s.hillHeight = hillHeight;
  s.featureSize = featureSize;
  s.flatAreas = flatAreas;
  s.flatBlend = flatBlend;
  s.flatStrip = flatStrip;
  s.ringCentre = ringCentre;
  s.ringRadius = ringRadius;
  s.ringWidth = ringWidth;
  s.ringHeight = ringHeight;
  return s;
}

// Only the object's position is taken into account, not its rotation or scale.
float KXHillTerrain::heightAt(quelmo::Vec3 world) const {
  const quelmo::Vec3 origin = transform().position();
  return origin.y + quelmo::missions::hillHeightAt(settings(), world.x - origin.x, world.z - origin.z);
}

void KXHillTerrain::onCreate() {
  // One sample would make the spacing below divide by zero. The negated comparisons also refuse a
  // size that is not a number.
  if (samples < 2 || !(size.x > 0) || !(size.y > 0))
    throw std::invalid_argument(object().path() +
                                ": KXHillTerrain needs at least 2 samples and a positive size");
  const HillSettings s = settings();
  auto heights = std::make_shared<std::vector<float>>(quelmo::missions::hillHeights(s));

  if (auto* collider = object().getComponent<quelmo::physics::TerrainCollider>()) {
    auto field = std::make_shared<quelmo::physics::HeightField>();
    field->columns = samples;
    field->rows = samples;
    // There is one gap fewer than samples: 129 samples across 1600 units give 128 gaps of 12.5.
    field->spacingX = size.x / static_cast<float>(samples - 1);
    field->spacingZ = size.y / static_cast<float>(samples - 1);
    field->heights = *heights;
    // Moves the grid back by half its size, in step with the shift of the mesh vertices below;
    // changing one alone would part the visible ground from the solid one.
    collider->center = quelmo::Vec3(-size.x / 2, 0, -size.y / 2);
    collider->setHeightField(std::move(field));
  }

  auto* renderer = object().getComponent<quelmo::MeshRenderer>();
  if (!renderer) return;
  auto& cache = engine().statics<TerrainMeshes>().bySettings;
  // The key is built from the fields as they stand now; changing them later does not rebuild the
  // mesh.
  const std::string key = keyOf(*this);
  auto found = cache.find(key);
  if (found == cache.end()) {
    quelmo::render::HeightField hf;
    hf.samplesX = samples;
    hf.samplesZ = samples;
    hf.heights = *heights;
    hf.size = size;
    // One texture repeat for every four gaps: 129 samples give 32 repeats along each side.
    hf.uvTiling = glm::vec2(static_cast<float>(samples - 1) / 4);
    auto mesh = std::make_shared<quelmo::MeshResource>();
    // The first object to build the mesh gives it its path; later objects with equal settings
    // reuse it under that name.
    mesh->setPath("terrain/" + object().name());
    mesh->model.mesh = quelmo::render::makeTerrain(hf);
    // Holding the top at 1 or more avoids dividing by zero on flat ground and keeps tiny bumps
    // from being coloured like peaks.
    const float top = std::max(1.0f, *std::max_element(heights->begin(), heights->end()));
    for (auto& v : mesh->model.mesh.vertices) {
      v.position -= glm::vec3(size.x / 2, 0, size.y / 2);
      const float high = v.position.y / top;
      const float steep = 1.0f - v.normal.y;  // 0 flat, ~0.3 at 45 degrees
      // Pure grass up to a quarter of the top height, pure earth from 0.65 upwards, since (0.65 -
      // 0.25) x 2.5 = 1.
      glm::vec4 c = mix(grassColor, earthColor, (high - 0.25f) * 2.5f);
      // The stronger of slope and height decides: a flat summit at height 1 gets 0.9 rock, while
      // low ground becomes all rock at a steepness of 0.32.
      const float rock = std::max((steep - 0.12f) * 5.0f, (high - 0.7f) * 3.0f);
      // Mixing rock with itself merely turns the colour into an opaque vector.
      c = glm::mix(c, mix(rockColor, rockColor, 0), std::clamp(rock, 0.0f, 1.0f));
      // Lighter and darker patches, so that a plain does not read as one flat colour.
      const float patch = quelmo::missions::hillPatchAt(s, v.position.x, v.position.z, 70.0f);
      // A patch value of 0 darkens to 0.88, 0.5 leaves the colour as it is and 1 brightens to
      // 1.12.
      v.color = glm::vec4(glm::vec3(c) * (0.88f + 0.24f * patch), 1.0f);
    }
    mesh->model.baseColors = {glm::vec4(1.0f)};
    found = cache.emplace(key, std::move(mesh)).first;
  }
  renderer->mesh.name = "terrain";
  renderer->mesh.primitive.reset();
  // New or cached, the mesh is shared with other terrains of the same settings, so it must not be
  // altered through this renderer.
  renderer->mesh.model = found->second;
}

}  // namespace TarnHeliproject
