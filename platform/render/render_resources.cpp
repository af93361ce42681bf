/*
 * Turns resource paths from content into loaded meshes and pictures. Each loader refuses a path
 * that could step out of the resource folder, probes a fixed list of extensions in order, decodes
 * the first file found and moves the result into a new resource. Registration happens once per
 * engine, and reading a texture field triggers it, so the load that follows has a loader to use.
 */
#include "platform/render/render_resources.h"

#include <filesystem>

#include "platform/core/engine.h"

namespace quelmo {
namespace render {
namespace {

// Compares whole path parts, so "rocks/a..b" passes while "rocks/../b" is refused.
bool insideContent(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

// The first of `extensions` that exists for `path`, or empty.
std::filesystem::path findFile(const Resources& resources, const std::string& path,
                               std::initializer_list<const char*> extensions) {
  // With an error code, a failed lookup reads as false instead of throwing, and the search moves
  // on to the next extension.
  std::error_code ec;
  for (const char* ext : extensions) {
    auto file = resources.fileFor(path, ext);
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return {};
}

// Kept in the engine's statics, so each engine has its own flag and registers its own loaders.
struct LoadersInstalled {
  bool done = false;
};

}  // namespace

std::shared_ptr<Resource> loadMeshResource(const Resources& resources, const std::string& path,
                                           std::string& error) {
  if (!insideContent(path)) {
    error =
        "bad mesh path \"" + path + "\" (a path inside content/resources, without \"..\" or a leading \"/\")";
    return nullptr;
  }
  auto file = findFile(resources, path, {".glb", ".gltf"});
  if (file.empty()) {
    error = "no mesh file " + resources.fileFor(path, ".glb").string() + " or .gltf";
    return nullptr;
  }
  auto model = loadGltf(file, &error);
  if (!model) return nullptr;
  auto r = std::make_shared<MeshResource>();
  r->model = std::move(*model);
  return r;
}

std::shared_ptr<Resource> loadTextureResource(const Resources& resources, const std::string& path,
                                              std::string& error) {
  if (!insideContent(path)) {
    error = "bad texture path \"" + path +
            "\" (a path inside content/resources, without \"..\" or a leading \"/\")";
    return nullptr;
  }
  auto file = findFile(resources, path, {".png", ".jpg", ".tga", ".bmp"});
  if (file.empty()) {
    error = "no picture " + resources.fileFor(path, ".png").string() + " (or .jpg, .tga, .bmp)";
    return nullptr;
  }
  auto image = loadImage(file, &error);
  if (!image) return nullptr;
  auto r = std::make_shared<TextureResource>();
  r->image = std::move(*image);
  return r;
}

void ensureRenderResourceLoaders(Engine& engine) {
  auto& installed = engine.statics<LoadersInstalled>();
  if (installed.done) return;
  // The loaders below capture this reference, so it must stay valid for as long as they can be
  // called.
  Resources& resources = engine.resources();
  // Pictures and meshes are the big resources: kept while some object holds them, not for the engine's
  // life (the render system drops its renderer copies with them).
  resources.registerLoader<MeshResource>(
      [&resources](const std::string& path, std::string& error) { return loadMeshResource(resources, path, error); },
      Resources::Keep::WhileUsed);
  resources.registerLoader<TextureResource>(
      [&resources](const std::string& path, std::string& error) {
        return loadTextureResource(resources, path, error);
      },
      Resources::Keep::WhileUsed);
  // Set last: if a registration throws, the next call tries again.
  installed.done = true;
}

}  // namespace render

// JSON null clears the field and counts as success. A failed load returns false with the loader's
// message in `error` and leaves `out` null.
bool FieldTraits<std::shared_ptr<const TextureResource>>::fromJson(
    const nlohmann::json& j, std::shared_ptr<const TextureResource>& out, LoadContext& ctx,
    std::string& error) {
  render::ensureRenderResourceLoaders(ctx.engine());
  if (j.is_null()) {
    out.reset();
    return true;
  }
  if (!j.is_string()) {
    error = "expected the path of a texture resource";
    return false;
  }
  out = resourcesOf(ctx.engine()).load<TextureResource>(j.get<std::string>(), error);
  return out != nullptr;
}

}  // namespace quelmo
