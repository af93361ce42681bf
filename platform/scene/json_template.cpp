/*
 * Loads a template file into a JsonTemplate and builds objects from it on request. The loader
 * keeps the parsed definition without judging it, so mistakes inside it come out at instantiate,
 * through ContentBuilder.
 */
#include "platform/scene/json_template.h"

#include "platform/scene/content_builder.h"
#include "platform/scene/json_file.h"

namespace quelmo {

SceneObject& JsonTemplate::instantiate(Scene& scene, Vec3 position, Quat rotation, SceneObject* parent,
                                       const std::function<void(SceneObject&)>& beforeHooks) const {
  Engine& engine = scene.engine();
  ContentBuilder builder(engine, scene);
  BuildOptions options;
  options.file = file_;
  options.parent = parent;
  options.touch = engine.touch();
  // These point at the call's own parameters, so options must not outlive the call.
  options.position = &position;
  options.rotation = &rotation;
  options.beforeHooks = beforeHooks;
  options.templateChain = {path()};
  ContentProblems problems;
  auto roots = builder.build(nlohmann::json::array({definition_}), options, problems);
  // Logged before the throw below, so the reasons are on record when no object was made.
  for (const auto& p : problems) engine.log().error(p.text());
  if (roots.empty()) throw ContentError("template \"" + path() + "\" made no object");
  return *roots.front();
}

std::shared_ptr<Resource> loadJsonTemplate(Engine& engine, const std::string& path, std::string& error) {
  auto file = engine.resources().fileFor(path, ".json");
  // Emptiness is tested before front(), which is undefined on an empty string. A ".." anywhere is
  // refused, even in "a..b".
  if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') {
    error = "bad template path \"" + path + "\"";
    return nullptr;
  }
  std::string why;
  auto json = readJsonFile(file, why);
  if (!json) {
    error = "resources/" + path + ".json: " + why;
    return nullptr;
  }
  if (!json->is_object() || !json->contains("object")) {
    error = "resources/" + path + ".json: a template holds {\"object\": {...}}";
    return nullptr;
  }
  return std::make_shared<JsonTemplate>((*json)["object"], "resources/" + path + ".json");
}

}  // namespace quelmo
