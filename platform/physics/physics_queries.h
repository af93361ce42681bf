#pragma once

// Results and filters of the world's queries (rays, overlaps, sweeps).

#include "platform/physics/physics_types.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>

namespace quelmo::physics {

inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Default queries see every layer and no trigger volume.
struct QueryFilter {
  LayerMask layers = kAllLayers;
  bool hitTriggers = false;
  BodyHandle ignoreBody;  // colliders of this body (and its triggers) are not seen
};

struct RayHit {
  float distance = 0.0f;  // from the ray's origin, world units
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // of the surface hit, unit, facing the ray's origin
  ColliderHandle collider;
  BodyHandle body;  // none for a static collider without a body
  std::uint64_t colliderUserId = 0;
  std::uint64_t bodyUserId = 0;
};

struct OverlapHit {
  ColliderHandle collider;
  BodyHandle body;
  std::uint64_t colliderUserId = 0;
  std::uint64_t bodyUserId = 0;
};

struct SweepHit {
  float distance = 0.0f;  // along the sweep until first touch
  float fraction = 0.0f;  // distance / sweep length
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // of the surface hit, facing the moving shape
  ColliderHandle collider;
  BodyHandle body;
  std::uint64_t colliderUserId = 0;
  std::uint64_t bodyUserId = 0;
};

}  // namespace quelmo::physics
