#pragma once

// Builds scene objects from content JSON (scenes and templates).
//
// An object:
//   { "name": "Heli", "tag": "Player", "active": true,
//     "position": [0, 2, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "template": "VantroVehicles/Car",          // optional: place a copy of a template here
//     "overrides": [ { "object": "AimCamera", "active": true, "type": "Camera", "enabled": false,
//                      "fields": { "fieldOfView": 40 } } ],
//                                                // with a template: active flags of its objects, and
//                                                // enabled flags and fields of their components
//                                                // ("object": a path below the root; none: the root)
//     "components": [ { "type": "KXRotate", "enabled": true, "fields": { "speed": 90 } } ],
//     "children": [ ... ] }
// Field values and "active" may differ by platform: {"desktop": ..., "touch": ...}.
// References to objects of the same file are {"ref": "Root/Child"}.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/content_problem.h"

namespace quelmo {

struct BuildOptions {
  std::string file;             // for problem reports
  SceneObject* parent = nullptr;
  bool touch = false;
  bool runHooks = true;         // false: leave the objects under construction (content checks)
  // Root pose override (instantiate); the root's own transform otherwise.
  const Vec3* position = nullptr;
  const Quat* rotation = nullptr;
  std::function<void(SceneObject&)> beforeHooks;
  // The templates being built around these objects, outermost first ("Heli/KXHelicopterCube"): a
  // placement of one of them would contain itself and is refused.
  std::vector<std::string> templateChain;
};

class ContentBuilder {
 public:
  ContentBuilder(Engine& engine, Scene& scene) : engine_(engine), scene_(scene) {}

  // Builds each element of `objects` as a root (or under options.parent). Problems are appended;
  // what is valid is built anyway. Returns the roots made.
  std::vector<SceneObject*> build(const nlohmann::json& objects, const BuildOptions& options,
                                  ContentProblems& problems);

 private:
  struct Deferred {
    std::string path, what, fromObject, field;
    std::function<bool(SceneObject&)> bind;
  };
  // The objects of the file by path; a path that several objects share binds no reference.
  struct PathEntry {
    SceneObject* object = nullptr;
    int count = 0;
  };
  using Paths = std::unordered_map<std::string, PathEntry>;
  class Context;
  // `index`: the object's place among its siblings, naming it in paths when its name is empty.
  SceneObject* buildObject(const nlohmann::json& def, SceneObject* parent, const std::string& parentPath,
                           size_t index, const BuildOptions& options, ContentProblems& problems,
                           std::vector<Deferred>& deferred, Paths& paths);

  void loadFields(Component& c, const TypeInfo& type, const nlohmann::json& fields, const std::string& where,
                  const std::string& typeName, Context& ctx, const BuildOptions& options, ContentProblems& problems);
  void applyOverrides(const nlohmann::json& list, bool placedTemplate, SceneObject& root, const std::string& path,
                      Context& ctx, const BuildOptions& options, ContentProblems& problems);

  Engine& engine_;
  Scene& scene_;
};

// A value that differs by platform, resolved.
const nlohmann::json& platformValue(const nlohmann::json& v, bool touch);

}  // namespace quelmo
