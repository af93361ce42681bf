/*
 * Turns content and run-time values into meshes and materials, and registers the renderer with the
 * render system while it is enabled. The JSON route has a load context, so it loads meshes and
 * textures at once and fails with a message if they are unavailable. The run-time route has none
 * and only records a name or a colour.
 */
#include "platform/render/mesh_renderer.h"

#include <cctype>
#include <stdexcept>

#include "platform/render/render_system.h"

namespace quelmo {
namespace {

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

constexpr const char* kMeshExpected =
    "expected a primitive name (box, sphere, cylinder, capsule, plane, quad) or the path of a glTF mesh";

// Sets `error` only on failure, with the path in front of the loader's reason; `out.texture` is
// then left null.
bool loadTexture(const std::string& path, MeshMaterial& out, LoadContext& ctx, std::string& error) {
  render::ensureRenderResourceLoaders(ctx.engine());
  std::string why;
  out.texture = resourcesOf(ctx.engine()).load<TextureResource>(path, why);
  if (!out.texture) error = "texture \"" + path + "\": " + why;
  return out.texture != nullptr;
}

// The emptiness test must precede the look at the first character. A leading # always means a
// colour, so a texture path given as a plain string cannot begin with one.
bool isColourText(const nlohmann::json& j) {
  return j.is_string() && !j.get_ref<const std::string&>().empty() &&
         j.get_ref<const std::string&>()[0] == '#';
}

}  // namespace

// `name` is declared before `primitive` and so is initialised first; the lookup reads the member
// because the parameter has been moved from. Only the lookup is lower-cased: "Box" finds the box
// but stays "Box" in `name`.
MeshSource::MeshSource(std::string nameOrPath)
    : name(std::move(nameOrPath)), primitive(render::primitiveFromName(lowerCase(name))) {}

bool FieldTraits<MeshSource>::fromJson(const nlohmann::json& j, MeshSource& out, LoadContext& ctx,
                                       std::string& error) {
  // Null is a valid way to ask for no mesh, while an empty string is rejected below.
  if (j.is_null()) {
    out = MeshSource();
    return true;
  }
  if (!j.is_string() || j.get_ref<const std::string&>().empty()) {
    error = kMeshExpected;
    return false;
  }
  // Built in a local and moved to `out` at the end, so a failed load keeps the previous mesh.
  // Primitive names are tried first and therefore win over a resource of the same name.
  MeshSource m(j.get<std::string>());
  if (!m.primitive) {
    render::ensureRenderResourceLoaders(ctx.engine());
    std::string why;
    m.model = resourcesOf(ctx.engine()).load<MeshResource>(m.name, why);
    if (!m.model) {
      error = "mesh \"" + m.name +
              "\" is no primitive (box, sphere, cylinder, capsule, plane, quad) and no mesh "
              "resource: " +
              why;
      return false;
    }
  }
  out = std::move(m);
  return true;
}

bool FieldTraits<MeshSource>::fromValue(const Value& v, MeshSource& out) {
  const std::string* s = v.asString();
  if (!s) return false;
  // Any string is accepted here. For a path `model` stays null, since nothing is loaded at this
  // point.
  out = MeshSource(*s);
  return true;
}

bool FieldTraits<MeshMaterial>::fromJson(const nlohmann::json& j, MeshMaterial& out, LoadContext& ctx,
                                         std::string& error) {
  // Starting from defaults means that keys left out do not keep old values. Unlike the mesh, a
  // failure part way leaves `out` reset or partly filled.
  out = MeshMaterial();
  if (j.is_array() || isColourText(j)) return FieldTraits<Color>::fromJson(j, out.color, ctx, error);
  if (j.is_string()) return loadTexture(j.get<std::string>(), out, ctx, error);
  if (!j.is_object()) {
    error =
        "expected a colour, a texture path or {\"color\", \"texture\", \"tiling\", \"offset\", \"unlit\"}";
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    std::string inner;
    bool ok = true;
    if (key == "color") {
      ok = FieldTraits<Color>::fromJson(*it, out.color, ctx, inner);
    } else if (key == "texture") {
      // A null texture counts as none and keeps the default.
      if (it->is_null()) continue;
      if (!it->is_string()) {
        inner = "expected a texture path";
        ok = false;
      } else {
        ok = loadTexture(it->get<std::string>(), out, ctx, inner);
      }
    } else if (key == "tiling") {
      ok = FieldTraits<Vec2>::fromJson(*it, out.tiling, ctx, inner);
    } else if (key == "offset") {
      ok = FieldTraits<Vec2>::fromJson(*it, out.offset, ctx, inner);
    } else if (key == "unlit") {
      ok = FieldTraits<bool>::fromJson(*it, out.unlit, ctx, inner);
    } else {
      error = "unknown material property \"" + key + "\" (color, texture, tiling, offset, unlit)";
      return false;
    }
    if (!ok) {
      // Prefixes the key, so a number for the texture reads "texture: expected a texture path".
      error = key + ": " + inner;
      return false;
    }
  }
  return true;
}

bool FieldTraits<MeshMaterial>::fromValue(const Value& v, MeshMaterial& out) {
  auto c = v.asColor();
  if (!c) return false;
  // Replaces the whole material, not just its colour: texture, tiling, offset and unlit return to
  // their defaults.
  out = MeshMaterial(*c);
  return true;
}

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh);
  t.field("materials", &MeshRenderer::materials);
  t.field("castShadows", &MeshRenderer::castShadows);
  t.op("SetColor", &MeshRenderer::SetColor);
}

void MeshRenderer::setMaterial(int index, const MeshMaterial& m) {
  // The test is > and not >= because an index equal to the count appends. With 2 materials, 0 and
  // 1 replace, 2 appends and 3 throws.
  if (index < 0 || static_cast<size_t>(index) > materials.size()) {
    throw std::out_of_range("MeshRenderer on \"" + object().name() + "\": material " + std::to_string(index) +
                            " of " + std::to_string(materials.size()));
  }
  if (static_cast<size_t>(index) == materials.size())
    materials.push_back(m);
  else
    materials[static_cast<size_t>(index)] = m;
}

const MeshMaterial& MeshRenderer::material(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= materials.size()) {
    throw std::out_of_range("MeshRenderer on \"" + object().name() + "\": material " + std::to_string(index) +
                            " of " + std::to_string(materials.size()));
  }
  // The reference points into the vector, so appending a material or replacing the list can
  // invalidate it.
  return materials[static_cast<size_t>(index)];
}

void MeshRenderer::SetColor(Color c) {
  // An empty list has nowhere to hold a colour, so one material is added. From then on it
  // overrides a glTF mesh's own base colours.
  if (materials.empty()) materials.emplace_back();
  for (auto& m : materials) m.color = c;
}

void MeshRenderer::onEnable() {
  if (auto* s = RenderSystem::of(engine())) s->track(*this);
}

void MeshRenderer::onDisable() {
  // Untracks through the stored pointer, and skips the call when it is null.
  if (system_) system_->untrack(*this);
}

}  // namespace quelmo
