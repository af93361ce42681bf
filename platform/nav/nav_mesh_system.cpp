/*
 * Gathers the static colliders as one list of world-space triangles and keeps the navigation mesh
 * made from them. staticGeometry converts the shapes, rebuild hands the triangles to the cache,
 * and mesh returns the stored result while the engine's scene is still the one in scene_. scene_
 * and current_ belong together: a set scene_ with a null current_ means the scene was tried and
 * gave no mesh, while a null scene_ makes the next mesh() build.
 */
#include "platform/nav/nav_mesh_system.h"

#include <variant>

#include "platform/core/engine.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace quelmo::nav {

namespace {

using physics::Pose;

void appendMesh(NavGeometry& g, const physics::TriangleMesh& m, Vec3 scale, const Pose& pose) {
  // Indices in m count from its own first vertex, so they are shifted by the vertices already in
  // g, counted before the new ones go in: with 8 there, index 3 becomes 11.
  auto base = static_cast<std::uint32_t>(g.vertices.size());
  for (Vec3 v : m.vertices) g.vertices.push_back(pose.position + pose.rotation * (v * scale));
  for (std::uint32_t i : m.indices) g.indices.push_back(base + i);
}

void appendHeightField(NavGeometry& g, const physics::HeightField& f, const Pose& pose) {
  auto base = static_cast<std::uint32_t>(g.vertices.size());
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.columns; ++c) {
      // Heights are stored row by row: with 4 columns, column 1 of row 2 is entry 9. Columns run
      // along x, rows along z.
      Vec3 local(static_cast<float>(c) * f.spacingX, f.heights[static_cast<size_t>(r * f.columns + c)],
                 static_cast<float>(r) * f.spacingZ);
      g.vertices.push_back(pose.position + pose.rotation * local);
    }
  }
  auto at = [&](int c, int r) { return base + static_cast<std::uint32_t>(r * f.columns + c); };
  for (int r = 0; r + 1 < f.rows; ++r) {
    for (int c = 0; c + 1 < f.columns; ++c) {
      // Up-facing: (c, r), (c, r + 1), (c + 1, r) turns counter-clockwise seen from above.
      g.indices.insert(g.indices.end(), {at(c, r), at(c, r + 1), at(c + 1, r)});
      g.indices.insert(g.indices.end(), {at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)});
    }
  }
}

bool carriesAgent(const SceneObject& o) {
  // Starts at the object itself and climbs, so a collider on a child of an agent counts as carried
  // too.
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p->getComponent<NavMeshAgent>()) return true;
  return false;
}

}  // namespace

NavGeometry staticGeometry(Engine& engine) {
  physics::PhysicsSystem& physics = physics::physicsOf(engine);
  NavGeometry g;
  for (const physics::StaticShape& s : physics.staticShapes()) {
    if (carriesAgent(s.collider->object())) continue;
    const Pose& pose = s.pose;
    // Round shapes from the shared unit primitives (radius 0.5, height 2), stretched to size: close
    // enough for voxels a third of a unit wide.
    std::visit(
        [&](const auto& shape) {
          using T = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<T, physics::BoxShape>) {
            NavGeometry box;
            box.appendBox(Vec3(0), shape.halfExtents);
            physics::TriangleMesh m{box.vertices, box.indices};
            appendMesh(g, m, Vec3(1), pose);
          } else if constexpr (std::is_same_v<T, physics::SphereShape>) {
            appendMesh(g, *physics.primitiveMesh("sphere"), Vec3(2 * shape.radius), pose);
          } else if constexpr (std::is_same_v<T, physics::CapsuleShape>) {
            // Radius 0.4 and height 1.8 give factors 0.8 and 0.9: 0.5 x 0.8 = 0.4 and 2 x 0.9 =
            // 1.8. The round ends lose their exact shape where the two factors differ.
            Vec3 scale(2 * shape.radius, shape.height / 2, 2 * shape.radius);
            appendMesh(g, *physics.primitiveMesh("capsule"), scale, pose);
          } else if constexpr (std::is_same_v<T, physics::CylinderShape>) {
            Vec3 scale(2 * shape.radius, shape.height / 2, 2 * shape.radius);
            appendMesh(g, *physics.primitiveMesh("cylinder"), scale, pose);
          } else if constexpr (std::is_same_v<T, physics::MeshShape>) {
            if (shape.mesh) appendMesh(g, *shape.mesh, shape.scale, pose);
          } else if constexpr (std::is_same_v<T, physics::HeightFieldShape>) {
            if (shape.field) appendHeightField(g, *shape.field, pose);
          }
        },
        s.shape);
  }
  return g;
}

NavMeshSystem::NavMeshSystem(Engine& engine, NavMeshSettings settings)
    : engine_(engine), settings_(settings) {}

std::shared_ptr<const NavMesh> NavMeshSystem::mesh() {
  if (scene_ == &engine_.scene()) return current_;
  return rebuild();
}

std::shared_ptr<const NavMesh> NavMeshSystem::rebuild() {
  // Set before the build, so a scene without a mesh counts as tried and mesh() does not build
  // again at each request.
  scene_ = &engine_.scene();
  current_.reset();
  NavGeometry geometry = staticGeometry(engine_);
  if (geometry.indices.empty()) return nullptr;
  try {
    current_ = cache_.get(engine_.sceneName(), geometry, settings_);
  } catch (const NavError& e) {
    engine_.log().warning("No navigation mesh for scene \"" + engine_.sceneName() + "\": " + e.what());
  }
  return current_;
}

void NavMeshSystem::sceneLoaded(Scene& scene) {
  scene_ = nullptr;
  current_.reset();
  // rebuild reads the engine's scene, not the one passed here, so the two must already be the
  // same.
  if (!scene.findObjectsOfType<NavMeshAgent>().empty()) rebuild();
}

void NavMeshSystem::sceneUnloading(Scene&) {
  // Forgets the address, since a later scene could be placed at the same one; holders of the
  // shared mesh keep theirs.
  scene_ = nullptr;
  current_.reset();
}

NavMeshSystem& installNavigation(Engine& engine, NavMeshSettings settings) {
  if (auto* n = engine.system<NavMeshSystem>()) return *n;
  return engine.addSystem(std::make_unique<NavMeshSystem>(engine, settings));
}

NavMeshSystem& navigationOf(Engine& engine) {
  return installNavigation(engine);
}

void registerTypes(TypeRegistry& registry) {
  registry.add<NavMeshAgent>();
}

}  // namespace quelmo::nav
