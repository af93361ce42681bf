#pragma once

// Meshes and pictures as engine resources, loaded by path and cached per engine:
//   "models/tree"      content/resources/models/tree.glb, else tree.gltf (one mesh, see loadGltf)
//   "textures/checker" content/resources/textures/checker.png, else .jpg, .tga or .bmp
// The renderer's copies (MeshId, TextureId) are made from them by the render system on first draw.

#include <memory>
#include <string>

#include "platform/core/field_traits.h"
#include "platform/core/resources.h"
#include "platform/render/gltf_loader.h"
#include "platform/render/image.h"

namespace quelmo {

class Engine;

class MeshResource : public Resource {
 public:
  static constexpr const char* kResourceKind = "mesh";
  render::GltfMesh model;  // the mesh and the base colour of each sub-mesh
};

class TextureResource : public Resource {
 public:
  static constexpr const char* kResourceKind = "texture";
  render::Image image;
};

namespace render {

// The loaders. A path with "..", a leading "/" or a backslash is refused; errors name the file.
std::shared_ptr<Resource> loadMeshResource(const Resources& resources, const std::string& path,
                                           std::string& error);
std::shared_ptr<Resource> loadTextureResource(const Resources& resources, const std::string& path,
                                              std::string& error);

// Registers both loaders with the engine's resources, once per engine. Content fields that name meshes
// or textures call it themselves, so any engine (a content check too) can load them.
void ensureRenderResourceLoaders(Engine& engine);

}  // namespace render

// A texture field of a behaviour ("textures/reticle"; null for none): its loader is registered first,
// so any engine can load it.
template <>
struct FieldTraits<std::shared_ptr<const TextureResource>> {
  static std::string typeName() { return TextureResource::kResourceKind; }
  static bool fromJson(const nlohmann::json& j, std::shared_ptr<const TextureResource>& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(const std::shared_ptr<const TextureResource>& v) {
    return v ? Value(v->path()) : Value();
  }
  static bool fromValue(const Value&, std::shared_ptr<const TextureResource>&) { return false; }
};

}  // namespace quelmo
