#pragma once

// A navigation mesh built with Recast from a scene's static triangle soup, queried with Detour.
// Engine-independent: the scene binding collects the static geometry and hands it over as triangles.

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace quelmo::nav {

// Bad geometry or settings, or a build that produced no walkable surface; the message says which.
class NavError : public std::runtime_error {
 public:
  explicit NavError(const std::string& what) : std::runtime_error(what) {}
};

// Triangle soup in world units. Triangles wind like the physics meshes: the front side is the one the
// normal (b - a) x (c - a) points to, and walkable surfaces face up.
struct NavGeometry {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle

  // Appends a closed box (faces outwards), e.g. for a box collider or a box primitive.
  void appendBox(glm::vec3 center, glm::vec3 halfExtents);
  // Appends an upward-facing rectangle at height y, from (x0, z0) to (x1, z1).
  void appendQuad(float x0, float z0, float x1, float z1, float y);
};

// Agent dimensions and voxel sizes, in world units and degrees.
struct NavMeshSettings {
  float cellSize = 0.3f;
  float cellHeight = 0.2f;
  float agentHeight = 2.0f;
  float agentRadius = 0.5f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;
  float regionMinSize = 8.0f;
  float regionMergeSize = 20.0f;
  float edgeMaxLength = 12.0f;
  float edgeMaxError = 1.3f;
  float detailSampleDistance = 6.0f;
  float detailSampleMaxError = 1.0f;
};

struct NavPath {
  std::vector<glm::vec3> corners;  // from the start point to the (possibly clamped) end point
  bool partial = false;            // the end was not reachable: the path ends as close as it gets
  float length() const;
};

class NavMesh {
 public:
  // Builds the mesh; throws NavError for bad input or a mesh without any walkable polygon.
  static std::shared_ptr<const NavMesh> build(const NavGeometry& geometry,
                                              const NavMeshSettings& settings = {});
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  int polygonCount() const { return polygons_; }
  const NavMeshSettings& settings() const { return settings_; }

  // The closest point on the mesh within `reach` (half extents of the search box) of p.
  std::optional<glm::vec3> nearestPoint(glm::vec3 p, glm::vec3 reach = {2.0f, 4.0f, 2.0f}) const;
  // Straight (string-pulled) path between the points on the mesh nearest to `from` and `to`; none when
  // either lies off the mesh.
  std::optional<NavPath> findPath(glm::vec3 from, glm::vec3 to) const;

  // For the agent: one query object per mesh, used on one thread.
  dtNavMeshQuery& query() const { return *query_; }
  const dtQueryFilter& filter() const { return *filter_; }

 private:
  NavMesh() = default;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  int polygons_ = 0;
  NavMeshSettings settings_;
};

// Meshes by key (a scene name, say), rebuilt when the geometry or the settings under that key change.
class NavMeshCache {
 public:
  std::shared_ptr<const NavMesh> get(const std::string& key, const NavGeometry& geometry,
                                     const NavMeshSettings& settings = {});
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }
  std::size_t builds() const { return builds_; }  // how many meshes were built, for tests and logs

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::shared_ptr<const NavMesh> mesh;
  };
  std::vector<std::pair<std::string, Entry>> entries_;
  std::size_t builds_ = 0;
};

}  // namespace quelmo::nav
