#pragma once

// The renderer's copies (textures, meshes) of engine resources, one per resource, made on first use
// and released once the resource itself is gone. The copies hold their resources weakly: what keeps a
// picture alive is the objects that use it (and the engine's resource cache while they do), so a scene
// change that drops the last user drops the copy at the next releaseGone, and a resource the next scene
// uses keeps its copy (no second upload).
//
//   RendererCopies<TextureResource, render::TextureId> textures;
//   TextureId id = textures.get(resource, [&] { return renderer.createTexture(resource->image); },
//                               [&](TextureId gone) { renderer.destroyTexture(gone); });
//   textures.releaseGone([&](TextureId gone) { renderer.destroyTexture(gone); });

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace quelmo::render {

template <class R, class Id>
class RendererCopies {
 public:
  // The copy of `resource` (not null), made by `make()` on first use. A copy left from a resource that
  // is gone, whose address `resource` now has, goes through `release` first.
  template <class Make, class Release>
  Id get(const std::shared_ptr<const R>& resource, Make&& make, Release&& release) {
    auto it = entries_.find(resource.get());
    if (it != entries_.end()) {
      if (!it->second.resource.expired()) return it->second.id;
      release(it->second.id);
      entries_.erase(it);
    }
    Id id = make();
    entries_.emplace(resource.get(), Entry{resource, id});
    return id;
  }
  // Whether `resource` has a copy now.
  bool has(const R* resource) const {
    auto it = entries_.find(resource);
    return it != entries_.end() && !it->second.resource.expired();
  }
  // Releases the copies of resources that are gone; returns how many.
  template <class Release>
  size_t releaseGone(Release&& release) {
    size_t released = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.resource.expired()) {
        release(it->second.id);
        it = entries_.erase(it);
        ++released;
      } else {
        ++it;
      }
    }
    return released;
  }
  // Forgets the copy of `resource` without releasing it (its renderer released it already).
  void forget(const R* resource) { entries_.erase(resource); }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const R> resource;
    Id id;
  };
  std::unordered_map<const R*, Entry> entries_;
};

}  // namespace quelmo::render
