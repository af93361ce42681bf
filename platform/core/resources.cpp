/*
 * Maps resource paths to files, trims the cache and loads text. A text load checks the path before
 * touching the disk, and each failure it detects returns null with a message in error.
 */
#include "platform/core/resources.h"

#include <fstream>
#include <sstream>

namespace quelmo {

Resources::Resources(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}

size_t Resources::releaseUnused() {
  size_t dropped = 0;
  for (auto it = cache_.begin(); it != cache_.end();) {
    // A count of 1 is the cache's own pointer, so nobody else holds the resource.
    if (released_.count(it->first.first) && it->second.use_count() == 1) {
      it = cache_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

std::filesystem::path Resources::fileFor(const std::string& path, const std::string& extension) const {
  return contentDir_ / "resources" / (path + extension);
}

namespace {
// Resource paths are names inside the content folder: no absolute paths, no climbing out of it.
bool safeResourcePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  std::filesystem::path p(path);
  // Comparing whole components rejects "a/../b" but accepts a name like "a..b".
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}
}  // namespace

std::shared_ptr<Resource> loadTextResource(const Resources& resources, const std::string& path, std::string& error) {
  if (!safeResourcePath(path)) {
    error = "bad resource path \"" + path + "\"";
    return nullptr;
  }
  auto file = resources.fileFor(path, ".txt");
  std::error_code ec;
  // Passing ec makes a file system failure read as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "no text resource \"" + path + "\" (resources/" + path + ".txt does not exist)";
    return nullptr;
  }
  // Binary mode keeps line endings as they are stored, so text may contain carriage returns.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "text resource \"" + path + "\": resources/" + path + ".txt cannot be read";
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto r = std::make_shared<TextResource>();
  r->text = text.str();
  return r;
}

}  // namespace quelmo
