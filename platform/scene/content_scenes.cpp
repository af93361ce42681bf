/*
 * Serves scenes from a content folder and checks that folder without running it. The constructor
 * reads the ordered names in build.json, and a name's position among them is its build index.
 * populate parses one scene file and hands its objects to ContentBuilder, logging what the builder
 * complains about. checkContent sends scenes and templates through the same builder with hooks
 * off, once per platform, and gathers the complaints in a list instead.
 */
#include "platform/scene/content_scenes.h"

#include <algorithm>

#include "platform/scene/content_builder.h"
#include "platform/scene/json_file.h"
#include "platform/scene/json_template.h"

namespace quelmo {

ContentScenes::ContentScenes(Engine& engine, std::filesystem::path contentDir, ContentProblems* problems)
    : engine_(engine), contentDir_(std::move(contentDir)) {
  // With a problems list the messages are collected for the caller; without one they go to the
  // engine's log. A build list that can't be read leaves names_ empty, so sceneCount is 0.
  auto report = [&](const std::string& message) {
    if (problems) problems->push_back({"build.json", "", "", message});
    else engine_.log().error("build.json: " + message);
  };
  std::string error;
  auto json = readJsonFile(contentDir_ / "build.json", error);
  if (!json) {
    report(error);
    return;
  }
  if (!json->is_object() || !json->contains("scenes") || !(*json)["scenes"].is_array()) {
    report("expected {\"scenes\": [names...]}");
    return;
  }
  for (const auto& n : (*json)["scenes"]) {
    if (!n.is_string()) {
      // A skipped entry takes no index, so later names move down: ["A", 5, "B"] gives B index 1.
      report("scene names must be strings");
      continue;
    }
    names_.push_back(n.get<std::string>());
  }
}

std::string ContentScenes::sceneName(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(names_.size())) return "";
  return names_[buildIndex];
}

// Gives -1 when the name is not listed and the first index when it is listed twice.
int ContentScenes::buildIndex(std::string_view name) const {
  auto it = std::find(names_.begin(), names_.end(), name);
  return it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

std::filesystem::path ContentScenes::sceneFile(const std::string& name) const {
  return contentDir_ / "scenes" / (name + ".json");
}

bool ContentScenes::populate(Scene& scene, std::string& error) {
  std::string why;
  std::string file = "scenes/" + scene.name() + ".json";
  auto json = readJsonFile(sceneFile(scene.name()), why);
  if (!json) {
    error = file + ": " + why;
    return false;
  }
  // The key's presence is tested here, not its type; the value goes to the builder as it is.
  if (!json->is_object() || !json->contains("objects")) {
    error = file + ": a scene holds {\"objects\": [...]}";
    return false;
  }
  ContentBuilder builder(engine_, scene);
  BuildOptions options;
  options.file = file;
  options.touch = engine_.touch();
  ContentProblems problems;
  builder.build((*json)["objects"], options, problems);
  // Bad objects don't fail the load: the builder makes what is valid, and the scene comes up with
  // the problems in the log.
  for (const auto& p : problems) engine_.log().error(p.text());
  return true;
}

void installContent(Engine& engine) {
  engine.resources().registerLoader<Template>([&engine](const std::string& path, std::string& error) {
    return loadJsonTemplate(engine, path, error);
  });
  engine.setSceneSource(std::make_unique<ContentScenes>(engine, engine.config().contentDir));
}

namespace {

// `templatePath`: the template the file holds ("Heli/KXHelicopterCube"), empty for a scene.
void checkObjects(Engine& engine, const nlohmann::json& objects, const std::string& file,
                  const std::string& templatePath, ContentProblems& out) {
  ContentBuilder builder(engine, engine.scene());
  BuildOptions options;
  options.file = file;
  options.runHooks = false;
  // Seeding the chain with the template's own path lets the builder refuse a template that places
  // itself.
  if (!templatePath.empty()) options.templateChain = {templatePath};
  // Values may differ by platform, so a single pass could miss a mistake in the other platform's
  // value. A problem found by both passes is kept once.
  for (bool touch : {false, true}) {
    options.touch = touch;
    ContentProblems found;
    builder.build(objects, options, found);
    for (auto& p : found) {
      bool seen = std::any_of(out.begin(), out.end(), [&](const ContentProblem& q) {
        return q.file == p.file && q.objectPath == p.objectPath && q.field == p.field && q.message == p.message;
      });
      if (!seen) out.push_back(p);
    }
  }
}

}  // namespace

ContentProblems checkContent(const std::shared_ptr<TypeRegistry>& registry, const std::filesystem::path& contentDir,
                             const std::function<void(Engine&)>& prepare) {
  ContentProblems problems;
  EngineConfig config;
  config.name = "content-check";
  config.registry = registry;
  config.contentDir = contentDir;
  config.seed = 1;
  Engine engine(config);
  // Templates placed by the checked objects are resolved through this loader, so it is registered
  // before anything is built.
  engine.resources().registerLoader<Template>([&engine](const std::string& path, std::string& error) {
    return loadJsonTemplate(engine, path, error);
  });
  if (prepare) prepare(engine);
  ContentScenes scenes(engine, contentDir, &problems);
  // The scenes of the build list, then every other scene file (named as unlisted: nothing can load it).
  std::vector<std::string> names = scenes.names();
  std::error_code ec;
  std::vector<std::string> unlisted;
  const auto sceneDir = contentDir / "scenes";
  if (std::filesystem::is_directory(sceneDir, ec))
    for (auto& e : std::filesystem::recursive_directory_iterator(sceneDir, ec)) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      // scenes/a/b.json becomes "a/b", the form that sceneFile turns back into a path.
      std::string name = std::filesystem::relative(e.path(), sceneDir).replace_extension().generic_string();
      if (std::find(names.begin(), names.end(), name) == names.end()) unlisted.push_back(name);
    }
  // Directory order is unspecified; sorting keeps the report the same from run to run.
  std::sort(unlisted.begin(), unlisted.end());
  for (const auto& name : unlisted) {
    problems.push_back({"scenes/" + name + ".json", "", "",
                        "not in the build list: build.json lists no scene \"" + name + "\""});
    // Joins the names so that the loop below checks its contents as well.
    names.push_back(name);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Searches the names before i, where "not found" yields begin() + i. For ["A", "B", "A"] the
    // search at i = 2 stops at 0, so the repeat is reported and its file isn't checked again.
    if (std::find(names.begin(), names.begin() + i, name) != names.begin() + i) {
      problems.push_back({"build.json", "", "", "the scene \"" + name + "\" is listed twice"});
      continue;
    }
    std::string file = "scenes/" + name + ".json";
    std::string error;
    auto json = readJsonFile(scenes.sceneFile(name), error);
    if (!json) {
      problems.push_back({file, "", "", error});
      continue;
    }
    if (!json->is_object() || !json->contains("objects")) {
      problems.push_back({file, "", "", "a scene holds {\"objects\": [...]}"});
      continue;
    }
    checkObjects(engine, (*json)["objects"], file, "", problems);
  }
  auto resources = contentDir / "resources";
  if (std::filesystem::is_directory(resources, ec)) {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(resources, ec))
      if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::string rel = std::filesystem::relative(f, contentDir).generic_string();
      std::string error;
      auto json = readJsonFile(f, error);
      if (!json) {
        problems.push_back({rel, "", "", error});
        continue;
      }
      // Other resource kinds (sound definitions) share the folder; only templates hold "object".
      if (json->is_object() && json->contains("object")) {
        // Relative to resources and without extension, as in "Heli/KXHelicopterCube", which is how
        // the builder's chain spells templates; rel keeps folder and extension for the reports.
        std::string templatePath =
            std::filesystem::relative(f, resources).replace_extension().generic_string();
        checkObjects(engine, nlohmann::json::array({(*json)["object"]}), rel, templatePath, problems);
      }
    }
  }
  return problems;
}

}  // namespace quelmo
