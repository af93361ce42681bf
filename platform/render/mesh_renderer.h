#pragma once

// What a scene object looks like: a mesh and its materials. In content:
//   {"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["#4a7f3a", {"color": [1, 1, 1],
//    "texture": "textures/checker", "tiling": [20, 20]}], "castShadows": false}}
// The object's world matrix (scale included) places the mesh. A disabled renderer, or one on an inactive
// object or an object whose destruction is due this frame, is not drawn.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/render/primitives.h"
#include "platform/render/render_resources.h"

namespace quelmo {

class RenderSystem;

// What a renderer draws: a primitive in its default size ("box", "sphere", "cylinder", "capsule",
// "plane", "quad"; any case) or the path of a glTF mesh resource ("models/tree"). Content names are
// checked when the file loads; a name set at run time is resolved at the next frame (an unknown one is
// logged once and draws nothing).
struct MeshSource {
  std::string name;  // as written; empty: nothing
  std::optional<render::PrimitiveShape> primitive;
  std::shared_ptr<const MeshResource> model;  // set for loaded glTF meshes

  MeshSource() = default;
  // A primitive by name, else a resource path resolved later.
  explicit MeshSource(std::string nameOrPath);
  bool empty() const { return name.empty(); }
};

// One material of a renderer. Content writes a colour ([r, g, b, a] or "#rrggbb"), a texture path
// ("textures/checker", drawn in white), or {"color", "texture", "tiling", "offset", "unlit"}.
struct MeshMaterial {
  Color color{1, 1, 1, 1};  // alpha below 1 blends
  std::shared_ptr<const TextureResource> texture;
  Vec2 tiling{1, 1};
  Vec2 offset{0, 0};
  bool unlit = false;  // the colour as given, no lights (fog still applies)

  MeshMaterial() = default;
  MeshMaterial(Color c) : color(c) {}
  friend bool operator==(const MeshMaterial&, const MeshMaterial&) = default;
};

template <>
struct FieldTraits<MeshSource> {
  static std::string typeName() { return "mesh"; }
  static bool fromJson(const nlohmann::json& j, MeshSource& out, LoadContext& ctx, std::string& error);
  static Value toValue(const MeshSource& v) { return Value(v.name); }
  static bool fromValue(const Value& v, MeshSource& out);
};

template <>
struct FieldTraits<MeshMaterial> {
  static std::string typeName() { return "material"; }
  static bool fromJson(const nlohmann::json& j, MeshMaterial& out, LoadContext& ctx, std::string& error);
  static Value toValue(const MeshMaterial& v) { return Value(v.color); }
  static bool fromValue(const Value& v, MeshMaterial& out);
};

class MeshRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";
  static void reflect(TypeBuilder<MeshRenderer>& t);

  // --- fields (content names); game code may write them at any time, the next frame shows it ---
  MeshSource mesh;
  // Material i draws sub-mesh i; sub-meshes past the end use the last one. Empty: a glTF mesh's own base
  // colours, a primitive in white.
  std::vector<MeshMaterial> materials;
  bool castShadows = true;

  void setMesh(std::string nameOrPath) { mesh = MeshSource(std::move(nameOrPath)); }
  // Replaces material `index`; `index` == the count appends one. Throws std::out_of_range past that.
  void setMaterial(int index, const MeshMaterial& material);
  const MeshMaterial& material(int index) const;  // throws std::out_of_range
  void setMaterials(std::vector<MeshMaterial> list) { materials = std::move(list); }
  // The colour of every material (operation "SetColor", for content bindings).
  void SetColor(Color c);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;
  size_t slot_ = 0;
};

}  // namespace quelmo
