#pragma once

// The nearest-object search that the flak gun and the ground enemy share.

#include <string_view>

#include "platform/core/engine.h"

namespace quelmo::enemies {

// Walks the active objects tagged `tag` in the engine's order with a current best (none at first): a
// candidate becomes the best when there is none yet, and then whenever its straight-line distance from
// `from` is less than or equal to the best's. So of equally distant candidates the later one wins; there
// is no range limit. Null when nothing carries the tag.
inline SceneObject* nearestTagged(Engine& engine, std::string_view tag, Vec3 from) {
  SceneObject* best = nullptr;
  for (SceneObject* candidate : engine.findAllWithTag(tag)) {
    if (!best) best = candidate;
    if (distance(from, candidate->transform().position()) <= distance(from, best->transform().position()))
      best = candidate;
  }
  return best;
}

}  // namespace quelmo::enemies
