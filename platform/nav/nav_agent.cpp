/*
 * Steers a point over a navigation mesh, one time step at a time. While there is a destination, a
 * step plans the path afresh, bends the velocity towards the next corner within the acceleration
 * limit, slides the position along the mesh surface and plans again, so that corners and remaining
 * distance fit the new place. Position, velocity and current polygon carry over between steps; a
 * polygon of 0 means the agent is off the mesh and moves unconstrained.
 */
#include "platform/nav/nav_agent.h"

#include <DetourNavMeshQuery.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace quelmo::nav {

namespace {

constexpr float kArrivalSlack = 0.01f;
constexpr float kCornerReached = 0.05f;
constexpr int kMaxVisited = 16;
// Half extents of the search box, equal to those in NavMesh::findPath, so that warping and
// planning agree on what is near the mesh.
const float kReach[3] = {2.0f, 4.0f, 2.0f};

// The negated >= refuses NaN as well. The setters call this before they assign, so a throw leaves
// the old value in place.
void requireNonNegative(float v, const char* field) {
  if (!(v >= 0.0f) || !std::isfinite(v)) {
    throw NavError(std::string("navigation agent ") + field + " must be a finite number >= 0, got " +
                   std::to_string(v));
  }
}

float horizontalDistance(glm::vec3 a, glm::vec3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

NavAgent::NavAgent(std::shared_ptr<const NavMesh> mesh, glm::vec3 position, const AgentSettings& settings)
    : mesh_(std::move(mesh)), settings_(settings) {
  if (!mesh_) throw NavError("navigation agent needs a mesh");
  requireNonNegative(settings.speed, "speed");
  requireNonNegative(settings.acceleration, "acceleration");
  requireNonNegative(settings.stoppingDistance, "stoppingDistance");
  warp(position);
}

void NavAgent::setSpeed(float speed) {
  requireNonNegative(speed, "speed");
  settings_.speed = speed;
}
void NavAgent::setAcceleration(float acceleration) {
  requireNonNegative(acceleration, "acceleration");
  settings_.acceleration = acceleration;
}
void NavAgent::setStoppingDistance(float distance) {
  requireNonNegative(distance, "stoppingDistance");
  settings_.stoppingDistance = distance;
}

void NavAgent::warp(glm::vec3 position) {
  dtPolyRef ref = 0;
  float on[3];
  position_ = position;
  if (!dtStatusFailed(mesh_->query().findNearestPoly(&position.x, kReach, &mesh_->filter(), &ref, on)) &&
      ref) {
    position_ = glm::vec3(on[0], on[1], on[2]);
  }
  // Stays 0 when the search box holds no polygon; the position is then kept as given.
  polygon_ = ref;
  velocity_ = glm::vec3(0.0f);
  if (hasPath_) replan();
}

bool NavAgent::setDestination(glm::vec3 target) {
  destination_ = target;
  hasPath_ = true;
  // replan() reads destination_, so that is set first. On failure the velocity is kept, and step()
  // brakes it away.
  if (!replan()) {
    resetPath();
    return false;
  }
  return true;
}

void NavAgent::resetPath() {
  hasPath_ = false;
  partial_ = false;
  corners_.clear();
  remaining_ = 0.0f;
}

bool NavAgent::arrived() const {
  // hasPath_ is tested because resetPath() zeroes remaining_, which alone would look like an
  // arrival.
  return hasPath_ && remaining_ <= settings_.stoppingDistance + kArrivalSlack;
}

// The mesh and destination do not change under the agent, but its own position does (steering may leave
// the previous corridor), so the path is planned again from where it stands each step.
bool NavAgent::replan() {
  auto path = mesh_->findPath(position_, destination_);
  if (!path || path->corners.empty()) return false;
  destination_ = path->corners.back();
  partial_ = path->partial;
  corners_ = std::move(path->corners);
  // The first corner is the start snapped to the mesh, so the agent's gap to it is added. Corners
  // (0,0,0), (3,0,0), (3,0,4) with the agent on the first give 7.
  remaining_ = NavPath{corners_, false}.length() + glm::length(corners_.front() - position_);
  return true;
}

void NavAgent::brake(float dt) {
  float speedNow = glm::length(velocity_);
  float slower = std::max(speedNow - settings_.acceleration * dt, 0.0f);
  velocity_ = speedNow > 0.0f ? velocity_ * (slower / speedNow) : glm::vec3(0.0f);
}

void NavAgent::moveOnMesh(glm::vec3 target) {
  if (!polygon_) {
    position_ = target;
    return;
  }
  dtNavMeshQuery& q = mesh_->query();
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int count = 0;
  if (dtStatusFailed(q.moveAlongSurface(polygon_, &position_.x, &target.x, &mesh_->filter(), result, visited,
                                        &count, kMaxVisited)) ||
      count == 0) {
    return;
  }
  // The last polygon visited holds the end point. moveAlongSurface does not fit the height to the
  // surface, hence the getPolyHeight call.
  polygon_ = visited[count - 1];
  float height = result[1];
  if (!dtStatusFailed(q.getPolyHeight(polygon_, result, &height))) result[1] = height;
  position_ = glm::vec3(result[0], result[1], result[2]);
}

void NavAgent::step(float dt) {
  if (!(dt > 0.0f)) return;
  // replan() runs before arrived(), which needs the distance from the present position.
  if (!hasPath_ || !replan() || arrived()) {
    brake(dt);
  } else {
    // Head for the first corner not yet reached.
    glm::vec3 aim = corners_.back();
    for (const glm::vec3& c : corners_) {
      if (horizontalDistance(c, position_) > kCornerReached) {
        aim = c;
        break;
      }
    }
    glm::vec3 toAim = aim - position_;
    toAim.y = 0.0f;
    // With acceleration 8, 0.25 units to go allow sqrt(2 * 8 * 0.25) = 2 units per second; 1 unit
    // allows 4, capped by a top speed of 3.5.
    float toGo = remaining_ - settings_.stoppingDistance;
    // The fastest speed from which the agent can still stop in the distance left.
    float desiredSpeed =
        std::min(settings_.speed, std::sqrt(2.0f * settings_.acceleration * std::max(toGo, 0.0f)));
    float aimLength = glm::length(toAim);
    glm::vec3 desired = aimLength > 1e-6f ? toAim / aimLength * desiredSpeed : glm::vec3(0.0f);
    glm::vec3 change = desired - velocity_;
    float maxChange = settings_.acceleration * dt;
    float changeLength = glm::length(change);
    if (changeLength > maxChange) change *= maxChange / changeLength;
    velocity_ += change;
  }
  glm::vec3 motion = velocity_ * dt;
  if (hasPath_) {
    // Never overshoot the point where the agent is to stop.
    float room = std::max(remaining_ - settings_.stoppingDistance, 0.0f);
    float len = glm::length(motion);
    if (len > room && len > 0.0f) motion *= room / len;
  }
  glm::vec3 before = position_;
  moveOnMesh(position_ + motion);
  if (dt > 0.0f) {
    // A blocked or shortened move lowers the velocity to what was really covered; it is never
    // raised here.
    glm::vec3 actual = (position_ - before) / dt;
    actual.y = 0.0f;
    velocity_ = glm::length(actual) < glm::length(velocity_) ? actual : velocity_;
  }
  if (hasPath_) replan();
}

}  // namespace quelmo::nav
