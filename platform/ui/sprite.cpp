/*
 * Reads a sprite field from JSON and loads its picture through the engine's resources. The reader
 * fills a local sprite and copies it out only when everything succeeded, so on failure the output
 * keeps its old value and error holds the reason. Each picture load first makes sure that the
 * image loader is registered; a mark in the engine's statics turns repeats into a quick return.
 */
#include "platform/ui/sprite.h"

#include "platform/core/engine.h"

namespace quelmo {
namespace {

// The per-engine mark that the image loader is in place.
struct ImageLoaderInstalled {
  bool done = false;
};

// "ui/Windowed" gives "Windowed"; a path without a slash comes back whole.
std::string lastPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace ui {

void ensureImageLoader(Engine& engine) {
  auto& mark = engine.statics<ImageLoaderInstalled>();
  if (mark.done) return;
  mark.done = true;
  Resources& resources = engine.resources();
  // The loader holds a reference to the Resources it is registered with, so it must not run after
  // that object is gone.
  resources.registerLoader<ImageResource>(
      [&resources](const std::string& path, std::string& error) -> std::shared_ptr<Resource> {
        auto file = resources.fileFor(path, ".png");
        std::string why;
        auto image = render::loadImage(file, &why);
        if (!image) {
          error = why.empty() ? "cannot read " + file.string() : why;
          return nullptr;
        }
        auto r = std::make_shared<ImageResource>();
        r->image = std::move(*image);
        return r;
      },
      Resources::Keep::WhileUsed);
}

}  // namespace ui

bool FieldTraits<ui::Sprite>::fromJson(const nlohmann::json& j, ui::Sprite& out, LoadContext& ctx,
                                       std::string& error) {
  ui::Sprite sprite;
  auto loadPicture = [&](const nlohmann::json& path) {
    if (!path.is_string() || path.get<std::string>().empty()) {
      error = "\"image\" must be the path of an image resource";
      return false;
    }
    ui::ensureImageLoader(ctx.engine());
    sprite.picture = ctx.engine().resources().load<ui::ImageResource>(path.get<std::string>(), error);
    if (!sprite.picture) return false;
    sprite.name = lastPart(path.get<std::string>());
    return true;
  };
  // The only form that may yield an empty sprite.
  if (j.is_null()) {
    out = sprite;
    return true;
  }
  if (j.is_string()) {
    if (!loadPicture(j)) return false;
    out = sprite;
    return true;
  }
  if (!j.is_object()) {
    error = "expected an image path, {\"name\": ..., \"color\": ...} or null";
    return false;
  }
  // Runs before any loading, so a misspelt key is reported instead of being ignored.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "name" && it.key() != "color" && it.key() != "image") {
      error = "unknown sprite property \"" + it.key() + "\"";
      return false;
    }
  }
  if (j.contains("image") && !loadPicture(j["image"])) return false;
  // Read after the image, so that an explicit name replaces the one taken from the path.
  if (j.contains("name")) {
    if (!j["name"].is_string()) {
      error = "a sprite's \"name\" must be a string";
      return false;
    }
    sprite.name = j["name"].get<std::string>();
  }
  if (j.contains("color") && !FieldTraits<Color>::fromJson(j["color"], sprite.color, ctx, error)) {
    error = "color: " + error;
    return false;
  }
  // A colour alone is refused, and so is an empty name without an image.
  if (sprite.empty()) {
    error = "a sprite needs a \"name\" or an \"image\"";
    return false;
  }
  out = sprite;
  return true;
}

}  // namespace quelmo
