#pragma once

// Templates: content resources ("VantroVehicles/KXHelicopterReal") that are instantiated by copy. A
// behaviour holds one as std::shared_ptr<const Template> (a forward declaration is enough for that);
// instantiating goes through the engine (Engine::instantiate).

#include <functional>

#include "platform/core/math.h"
#include "platform/core/resources.h"

namespace quelmo {

class Scene;
class SceneObject;

// A template resource: something that can be instantiated by copy.
class Template : public Resource {
 public:
  static constexpr const char* kResourceKind = "template";
  // Builds a copy at `position` / `rotation` under `parent` (none: a root). `beforeHooks` runs after
  // field values are in place and before any hook of the copy runs.
  virtual SceneObject& instantiate(Scene& scene, Vec3 position, Quat rotation, SceneObject* parent,
                                   const std::function<void(SceneObject&)>& beforeHooks) const = 0;
};

}  // namespace quelmo
