#pragma once

// Triangle meshes of the primitives content can name, in their default sizes, for mesh colliders.
// Internal to this folder: game code asks PhysicsSystem::primitiveMesh, which shares them.

#include <memory>
#include <string_view>

#include "platform/physics/shape_desc.h"

namespace quelmo::physics {

// "box", "sphere", "cylinder", "capsule", "plane" or "quad"; null for any other name.
std::shared_ptr<const TriangleMesh> makePrimitiveMesh(std::string_view name);

}  // namespace quelmo::physics
