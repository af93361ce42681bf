/*
 * Turns triangles into a Detour navigation mesh and answers nearest-point and path queries on it.
 * The build checks its input, voxelises the triangles with Recast, filters and erodes the walkable
 * cells, traces them into polygons and packs these into the data block that Detour searches. Each
 * Recast stage reads the product of earlier ones, so their order is fixed, and a failing stage
 * throws NavError. Queries share one Detour query object whose search state they overwrite,
 * although they are const. The cache compares a hash of the input to decide whether the mesh under
 * a key must be built again.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstring>

namespace quelmo::nav {

namespace {

// Caps both the polygons and the corners of one path in findPath(); a longer polygon chain is cut
// at its far end and reported as partial.
constexpr int kMaxPathPolys = 512;
// Size of the query's node pool. A search that runs out of nodes yields the best path found so
// far.
constexpr int kMaxNodes = 4096;
// Set on walkable polygons by the build and demanded by the query filter; the two must agree or
// queries find nothing.
constexpr unsigned short kWalkFlag = 1;

// Recast's build products, freed on every path out of the build.
struct Products {
  // Null until its stage has run, so a build that throws midway releases just what it had
  // allocated.
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  ~Products() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

// The negated comparison catches NaN along with zero and negatives; isfinite adds infinity.
void requirePositive(float v, const char* field) {
  if (!(v > 0.0f) || !std::isfinite(v)) {
    throw NavError(std::string("navigation settings: ") + field + " must be positive, got " +
                   std::to_string(v));
  }
}

void check(bool ok, const char* stage) {
  if (!ok) throw NavError(std::string("navigation mesh build failed at ") + stage);
}

}  // namespace

void NavGeometry::appendBox(glm::vec3 c, glm::vec3 h) {
  // Indices are offset by the vertices already present, so several shapes can be appended to one
  // geometry.
  auto base = static_cast<std::uint32_t>(vertices.size());
  for (int i = 0; i < 8; ++i) {
    vertices.push_back(
        {c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)});
  }
  // Corners by bits (x, y, z); each face wound so that its normal points outwards.
  static constexpr std::uint32_t kFaces[36] = {
      0, 2, 1, 1, 2, 3,  // -z
      4, 5, 6, 5, 7, 6,  // +z
      0, 1, 4, 1, 5, 4,  // -y
      2, 6, 3, 3, 6, 7,  // +y
      0, 4, 2, 2, 4, 6,  // -x
      1, 3, 5, 3, 7, 5,  // +x
  };
  for (std::uint32_t i : kFaces) indices.push_back(base + i);
}

void NavGeometry::appendQuad(float x0, float z0, float x1, float z1, float y) {
  auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back({x0, y, z0});
  vertices.push_back({x1, y, z0});
  vertices.push_back({x1, y, z1});
  vertices.push_back({x0, y, z1});
  // Upward normal whichever way the corners were given.
  bool flip = (x1 - x0) * (z1 - z0) < 0.0f;
  // From (0, 0) to (2, 3) the product is 6 and the first triangle runs (0,0), (2,3), (2,0), whose
  // normal has y = 3 * 2 = 6, upwards. From (2, 0) to (0, 3) the product is -6 and the other order
  // is needed.
  if (!flip) {
    indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  } else {
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

float NavPath::length() const {
  float total = 0.0f;
  // Starting at 1 makes a path of no corners or one corner 0 long. Height differences count
  // towards the length.
  for (std::size_t i = 1; i < corners.size(); ++i) {
    glm::vec3 d = corners[i] - corners[i - 1];
    total += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  }
  return total;
}

std::shared_ptr<const NavMesh> NavMesh::build(const NavGeometry& g, const NavMeshSettings& s) {
  if (g.indices.empty() || g.indices.size() % 3 != 0) {
    throw NavError("navigation geometry needs a positive multiple of 3 indices, it has " +
                   std::to_string(g.indices.size()));
  }
  // Recast reads vertices through these indices without a check of its own. Passing this loop also
  // proves that there is at least one vertex, which taking the address of vertices[0] below relies
  // on.
  for (std::size_t i = 0; i < g.indices.size(); ++i) {
    if (g.indices[i] >= g.vertices.size()) {
      throw NavError("navigation geometry index " + std::to_string(i) + " = " + std::to_string(g.indices[i]) +
                     " is out of range (" + std::to_string(g.vertices.size()) + " vertices)");
    }
  }
  for (const glm::vec3& v : g.vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      throw NavError("navigation geometry holds a non-finite vertex");
    }
  }
  requirePositive(s.cellSize, "cellSize");
  requirePositive(s.cellHeight, "cellHeight");
  requirePositive(s.agentHeight, "agentHeight");
  requirePositive(s.agentRadius, "agentRadius");
  if (!(s.agentMaxClimb >= 0.0f)) throw NavError("navigation settings: agentMaxClimb must be >= 0");
  if (!(s.agentMaxSlope > 0.0f && s.agentMaxSlope < 90.0f)) {
    throw NavError("navigation settings: agentMaxSlope must lie between 0 and 90 degrees");
  }

  // Recast wants a flat float array; this reads the vec3 elements as consecutive x, y, z.
  const float* verts = &g.vertices[0].x;
  const int nverts = static_cast<int>(g.vertices.size());
  std::vector<int> tris(g.indices.begin(), g.indices.end());
  const int ntris = static_cast<int>(tris.size() / 3);

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Voxel counts are rounded against the agent: height and radius up, climb down. With the
  // defaults, height 2.0 / 0.2 gives 10 cells, radius 0.5 / 0.3 = 1.67 gives 2, and climb 0.4 /
  // 0.2 gives 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The region settings are side lengths in cells, while Recast takes areas: 8 becomes 64 cells
  // and 20 becomes 400.
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = 6;
  // A sampling distance below 0.9 cells switches the extra height samples off; the default 6 gives
  // 0.3 * 6 = 1.8 units.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Multiplied as long long because the product of two ints could overflow. The limit is 67108864
  // cells, such as 8192 x 8192, about 2458 units a side at cell size 0.3.
  if (static_cast<long long>(cfg.width) * cfg.height > 64ll * 1024 * 1024) {
    throw NavError("navigation geometry is too large for cellSize " + std::to_string(cfg.cs) + " (" +
                   std::to_string(cfg.width) + " x " + std::to_string(cfg.height) + " cells)");
  }

  rcContext ctx(false);
  Products p;
  p.solid = rcAllocHeightfield();
  check(p.solid &&
            rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch),
        "height field");
  // Areas start as unwalkable, and marking raises just the triangles that face up within the slope
  // limit. The others are still rasterised, so they act as obstacles, and a floor wound the wrong
  // way is not walkable.
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris.data(), ntris, areas.data());
  check(rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), ntris, *p.solid,
                             cfg.walkableClimb),
        "rasterisation");
  // The filters work on the solid spans and must precede the compact field, which takes over just
  // the spans still walkable.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);
  p.compact = rcAllocCompactHeightfield();
  check(p.compact &&
            rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.compact),
        "compact height field");
  // Shrinks the walkable area by the agent's radius, so that paths can treat the agent as a point.
  // It has to come before the distance field and regions that are derived from that area.
  check(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.compact), "erosion");
  check(rcBuildDistanceField(&ctx, *p.compact), "distance field");
  check(rcBuildRegions(&ctx, *p.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea), "regions");
  p.contours = rcAllocContourSet();
  check(p.contours &&
            rcBuildContours(&ctx, *p.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.contours),
        "contours");
  p.polys = rcAllocPolyMesh();
  check(p.polys && rcBuildPolyMesh(&ctx, *p.contours, cfg.maxVertsPerPoly, *p.polys), "polygons");
  p.detail = rcAllocPolyMeshDetail();
  check(p.detail && rcBuildPolyMeshDetail(&ctx, *p.polys, *p.compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *p.detail),
        "detail mesh");
  if (p.polys->npolys == 0) throw NavError("navigation geometry has no walkable surface for this agent");
  for (int i = 0; i < p.polys->npolys; ++i) {
    p.polys->flags[i] = p.polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
  }

  dtNavMeshCreateParams params;
  // Zeroing leaves the unused inputs, such as off-mesh connections, empty.
  std::memset(&params, 0, sizeof(params));
  params.verts = p.polys->verts;
  params.vertCount = p.polys->nverts;
  params.polys = p.polys->polys;
  params.polyAreas = p.polys->areas;
  params.polyFlags = p.polys->flags;
  params.polyCount = p.polys->npolys;
  params.nvp = p.polys->nvp;
  params.detailMeshes = p.detail->meshes;
  params.detailVerts = p.detail->verts;
  params.detailVertsCount = p.detail->nverts;
  params.detailTris = p.detail->tris;
  params.detailTriCount = p.detail->ntris;
  // Detour takes these three in world units, unlike the voxel counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, p.polys->bmin);
  rcVcopy(params.bmax, p.polys->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  check(dtCreateNavMeshData(&params, &data, &dataSize), "navigation data (too many vertices per tile?)");

  // Created before the Detour objects so that its destructor frees them if a later check throws.
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<NavMesh> out(new NavMesh());
  out->settings_ = s;
  out->polygons_ = p.polys->npolys;
  out->mesh_ = dtAllocNavMesh();
  // DT_TILE_FREE_DATA hands the data block to the mesh once init succeeds; until then it belongs
  // to this function.
  if (!out->mesh_ || dtStatusFailed(out->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    throw NavError("navigation mesh build failed at initialisation");
  }
  out->query_ = dtAllocNavMeshQuery();
  check(out->query_ && !dtStatusFailed(out->query_->init(out->mesh_, kMaxNodes)), "query");
  out->filter_ = std::make_unique<dtQueryFilter>();
  out->filter_->setIncludeFlags(kWalkFlag);
  return out;
}

NavMesh::~NavMesh() {
  // The query refers to the mesh, so it goes first.
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

std::optional<glm::vec3> NavMesh::nearestPoint(glm::vec3 p, glm::vec3 reach) const {
  dtPolyRef ref = 0;
  float out[3];
  // A search that finds nothing still reports success, with a reference of 0, so both are tested.
  if (dtStatusFailed(query_->findNearestPoly(&p.x, &reach.x, filter_.get(), &ref, out)) || ref == 0) {
    return std::nullopt;
  }
  return glm::vec3(out[0], out[1], out[2]);
}

std::optional<NavPath> NavMesh::findPath(glm::vec3 from, glm::vec3 to) const {
  const float reach[3] = {2.0f, 4.0f, 2.0f};
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  if (dtStatusFailed(query_->findNearestPoly(&from.x, reach, filter_.get(), &startRef, start)) || !startRef) {
    return std::nullopt;
  }
  if (dtStatusFailed(query_->findNearestPoly(&to.x, reach, filter_.get(), &endRef, end)) || !endRef) {
    return std::nullopt;
  }
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  dtStatus status =
      query_->findPath(startRef, endRef, start, end, filter_.get(), polys, &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) return std::nullopt;
  NavPath path;
  // A chain that does not end in the target's polygon means the target was not reached, whether it
  // is cut off or the chain was cut at the limit.
  path.partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || polys[count - 1] != endRef;
  float target[3] = {end[0], end[1], end[2]};
  if (polys[count - 1] != endRef) {
    // Moves the end onto the last polygon reached, since the straight path must finish inside the
    // polygon chain.
    query_->closestPointOnPoly(polys[count - 1], end, target, nullptr);
  }
  float corners[kMaxPathPolys * 3];
  unsigned char flags[kMaxPathPolys];
  dtPolyRef refs[kMaxPathPolys];
  int cornerCount = 0;
  if (dtStatusFailed(query_->findStraightPath(start, target, polys, count, corners, flags, refs, &cornerCount,
                                              kMaxPathPolys))) {
    return std::nullopt;
  }
  for (int i = 0; i < cornerCount; ++i)
    path.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
  return path;
}

namespace {

// FNV-1a over the bytes of the geometry and the settings.
std::uint64_t hashOf(const NavGeometry& g, const NavMeshSettings& s) {
  std::uint64_t h = 1469598103934665603ull;
  // Folds in raw bytes, so the order of vertices and indices matters: the same shape listed
  // differently hashes differently and is rebuilt.
  auto mix = [&](const void* data, std::size_t size) {
    auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(g.vertices.data(), g.vertices.size() * sizeof(glm::vec3));
  mix(g.indices.data(), g.indices.size() * sizeof(std::uint32_t));
  mix(&s, sizeof(s));
  return h;
}

}  // namespace

std::shared_ptr<const NavMesh> NavMeshCache::get(const std::string& key, const NavGeometry& geometry,
                                                 const NavMeshSettings& settings) {
  std::uint64_t hash = hashOf(geometry, settings);
  for (auto& [k, entry] : entries_) {
    if (k != key) continue;
    if (entry.hash != hash) {
      // The hash is stored after the build, so a throw keeps the old mesh and hash and the next
      // call tries again. Holders of the replaced mesh keep it alive through their own shared_ptr.
      entry.mesh = NavMesh::build(geometry, settings);
      entry.hash = hash;
      ++builds_;
    }
    return entry.mesh;
  }
  // The entry is added after the build succeeds, so bad geometry leaves no empty entry behind.
  auto mesh = NavMesh::build(geometry, settings);
  ++builds_;
  entries_.emplace_back(key, Entry{hash, mesh});
  return mesh;
}

}  // namespace quelmo::nav
