#pragma once

// Scenes from content: content/build.json lists the scenes by build index,
//   { "scenes": ["Start", "Gender", "demo scene2"] }
// and content/scenes/<name>.json holds each one: { "objects": [ ... ] }.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/content_problem.h"

namespace quelmo {

class ContentScenes : public SceneSource {
 public:
  // Reads the build list; problems with it are appended to `problems`.
  ContentScenes(Engine& engine, std::filesystem::path contentDir, ContentProblems* problems = nullptr);

  std::string sceneName(int buildIndex) const override;
  int buildIndex(std::string_view name) const override;
  int sceneCount() const override { return static_cast<int>(names_.size()); }
  bool populate(Scene& scene, std::string& error) override;

  const std::vector<std::string>& names() const { return names_; }
  std::filesystem::path sceneFile(const std::string& name) const;

 private:
  Engine& engine_;
  std::filesystem::path contentDir_;
  std::vector<std::string> names_;
};

// Sets the engine up to load content: the scene source and the template loader.
void installContent(Engine& engine);

// Checks every scene file (those the build list lacks are named as such) and every template under
// content/resources without running them. Returns the problems found (empty: all is well).
// `prepare` sets up the scratch engine the check uses (resource loaders of other folders).
ContentProblems checkContent(const std::shared_ptr<TypeRegistry>& registry, const std::filesystem::path& contentDir,
                             const std::function<void(Engine&)>& prepare = nullptr);

}  // namespace quelmo
