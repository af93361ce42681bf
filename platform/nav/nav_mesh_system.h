#pragma once

// The engine's navigation: a navigation mesh per scene, built from the scene's static solid colliders (no
// triggers, no bodies, nothing on an object that carries a NavMeshAgent, which moves), and the
// NavMeshAgent components that walk it.
//
// A scene that holds agents when it loads gets its mesh then; any other builds it when an agent first
// asks. Meshes are cached by scene name and rebuilt only when the geometry or the settings change, so
// reloading a scene reuses its mesh.

#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"
#include "platform/nav/nav_mesh.h"

namespace quelmo::nav {

class NavMeshSystem : public EngineSystem {
 public:
  explicit NavMeshSystem(Engine& engine, NavMeshSettings settings = {});

  // The current scene's mesh, built on first need; null when the scene has no walkable surface (said
  // once in the log when it had geometry).
  std::shared_ptr<const NavMesh> mesh();
  // Builds again from the colliders as they are now (static geometry was moved or added).
  std::shared_ptr<const NavMesh> rebuild();
  const NavMeshSettings& settings() const { return settings_; }
  // For the next build.
  void setSettings(const NavMeshSettings& settings) { settings_ = settings; }
  // Meshes built so far (cache hits do not count).
  std::size_t builds() const { return cache_.builds(); }

  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;

 private:
  Engine& engine_;
  NavMeshSettings settings_;
  NavMeshCache cache_;
  std::shared_ptr<const NavMesh> current_;
  const Scene* scene_ = nullptr;  // the scene current_ belongs to (or was tried for)
};

// Static geometry of the current scene, as triangles in world units (what mesh() builds from).
NavGeometry staticGeometry(Engine& engine);

// Adds the navigation system (once; later calls return it and ignore `settings`).
NavMeshSystem& installNavigation(Engine& engine, NavMeshSettings settings = {});
// The engine's navigation system; installs it with default settings on first use.
NavMeshSystem& navigationOf(Engine& engine);

// NavMeshAgent. The executable calls it with every folder's.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::nav
