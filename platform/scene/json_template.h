/*
 * Keeps one template's definition as parsed JSON and builds a new object from it at each
 * instantiate call, so placing another copy doesn't read this template's file again.
 */
#pragma once

// Templates from content: content/resources/<path>.json holding {"object": { ...an object... }}.

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/scene/content_problem.h"

namespace quelmo {

class JsonTemplate : public Template {
 public:
  JsonTemplate(nlohmann::json definition, std::string file) : definition_(std::move(definition)), file_(std::move(file)) {}
  const nlohmann::json& definition() const { return definition_; }
  const std::string& file() const { return file_; }

  // Throws ContentError when the definition yields no object.
  SceneObject& instantiate(Scene& scene, Vec3 position, Quat rotation, SceneObject* parent,
                           const std::function<void(SceneObject&)>& beforeHooks) const override;

 private:
  nlohmann::json definition_;
  // Names the template's file in problem reports; it isn't used to open it.
  std::string file_;
};

// The loader registered for Template resources.
std::shared_ptr<Resource> loadJsonTemplate(Engine& engine, const std::string& path, std::string& error);

}  // namespace quelmo
