#pragma once

// Resources: shared, immutable content loaded by path (text lists, audio clips, templates) and cached
// per engine. Each kind registers a loader; the folder that defines the kind does so in its
// registerTypes or when its system is added to the engine.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace quelmo {

class Engine;

// Raised for content that cannot be used (a missing template, a bad file); names what was wrong.
class ContentError : public std::runtime_error {
 public:
  explicit ContentError(const std::string& what) : std::runtime_error(what) {}
};

class Resource {
 public:
  virtual ~Resource() = default;
  // The path it was loaded by, as written in content ("VantroVehicles/KXHelicopterReal").
  const std::string& path() const { return path_; }
  void setPath(std::string p) { path_ = std::move(p); }

 private:
  std::string path_;
};

// A text resource: a file under content/resources/ with the extension .txt.
class TextResource : public Resource {
 public:
  static constexpr const char* kResourceKind = "text";
  std::string text;
};

class Resources {
 public:
  // Returns the resource or nullptr with `error` set; `path` has no extension.
  using Loader = std::function<std::shared_ptr<Resource>(const std::string& path, std::string& error)>;
  // How long the cache keeps a resource of a kind.
  enum class Keep {
    ForEngine,  // for the engine's life (templates, texts: small, asked for by path at any time)
    WhileUsed,  // dropped by releaseUnused once nothing but the cache holds it (pictures, meshes)
  };

  explicit Resources(std::filesystem::path contentDir);

  template <class T>
  void registerLoader(Loader loader, Keep keep = Keep::ForEngine) {
    loaders_[std::type_index(typeid(T))] = std::move(loader);
    if (keep == Keep::WhileUsed)
      released_.insert(std::type_index(typeid(T)));
    else
      released_.erase(std::type_index(typeid(T)));
  }
  template <class T>
  std::shared_ptr<const T> load(const std::string& path, std::string& error) {
    auto key = std::make_pair(std::type_index(typeid(T)), path);
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<const T>(it->second);
    auto loader = loaders_.find(std::type_index(typeid(T)));
    if (loader == loaders_.end()) {
      error = std::string("no loader for ") + T::kResourceKind + " resources";
      return nullptr;
    }
    std::shared_ptr<Resource> r = loader->second(path, error);
    if (!r) return nullptr;
    r->setPath(path);
    cache_[key] = r;
    return std::static_pointer_cast<const T>(r);
  }
  // Throws ContentError naming the path when the resource cannot be loaded.
  template <class T>
  std::shared_ptr<const T> require(const std::string& path) {
    std::string error;
    auto r = load<T>(path, error);
    if (!r) throw ContentError(std::string(T::kResourceKind) + " resource \"" + path + "\": " + error);
    return r;
  }

  // content/resources/<path><extension>.
  std::filesystem::path fileFor(const std::string& path, const std::string& extension) const;
  const std::filesystem::path& contentDir() const { return contentDir_; }
  void clear() { cache_.clear(); }

  // Drops the cached resources of Keep::WhileUsed kinds that nothing outside the cache holds; the
  // engine calls it once a new scene's objects exist, so what that scene uses stays loaded. Returns
  // how many were dropped. O(cached resources).
  size_t releaseUnused();
  // Whether `path` of kind T is in the cache now.
  template <class T>
  bool cached(const std::string& path) const {
    return cache_.count(std::make_pair(std::type_index(typeid(T)), path)) > 0;
  }

 private:
  std::filesystem::path contentDir_;
  std::map<std::type_index, Loader> loaders_;
  std::set<std::type_index> released_;  // the kinds kept while used
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Resource>> cache_;
};

Resources& resourcesOf(Engine& engine);
// Loads content/resources/<path>.txt.
std::shared_ptr<Resource> loadTextResource(const Resources& resources, const std::string& path, std::string& error);

}  // namespace quelmo
