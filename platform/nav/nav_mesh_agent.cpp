/*
 * Ties a NavAgent to a scene object. The agent is made on first need from the scene's mesh; each
 * frame then takes over outside moves of the object, copies changed fields into the agent, steps
 * it and writes the result back to the transform. The agent lives at mesh height and the object
 * baseOffset above it, so positions are shifted when they cross over. written_ holds the last
 * position written, which is how outside moves are noticed.
 */
#include "platform/nav/nav_mesh_agent.h"

#include <glm/geometric.hpp>

#include "platform/core/type_registry.h"
#include "platform/nav/nav_mesh_system.h"

namespace quelmo::nav {

NavMeshAgent::NavMeshAgent() = default;

NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::reflect(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed);
  t.field("acceleration", &NavMeshAgent::acceleration);
  t.field("angularSpeed", &NavMeshAgent::angularSpeed);
  t.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  t.field("baseOffset", &NavMeshAgent::baseOffset);
  t.field("updateRotation", &NavMeshAgent::updateRotation);
}

bool NavMeshAgent::ensureAgent() {
  if (agent_) return true;
  auto mesh = navigationOf(engine()).mesh();
  if (!mesh) {
    // Tried again on each call, so a mesh that appears later is picked up; the flag limits the
    // warning to one.
    if (!saidNoMesh_)
      log().warning("NavMeshAgent on \"" + object().path() + "\": the scene has no navigation mesh");
    saidNoMesh_ = true;
    return false;
  }
  AgentSettings s{speed, acceleration, stoppingDistance};
  // Recorded now so that the first frame does not mistake the object's place for an outside move.
  written_ = transform().position();
  agent_ = std::make_unique<NavAgent>(std::move(mesh), written_ - Vec3(0, baseOffset, 0), s);
  return true;
}

void NavMeshAgent::applySettings() {
  // Needs agent_ to exist. The setters throw NavError on negative or non-finite values.
  if (agent_->speed() != speed) agent_->setSpeed(speed);
  if (agent_->acceleration() != acceleration) agent_->setAcceleration(acceleration);
  if (agent_->stoppingDistance() != stoppingDistance) agent_->setStoppingDistance(stoppingDistance);
}

bool NavMeshAgent::setDestination(Vec3 target) {
  if (!ensureAgent()) return false;
  applySettings();
  return agent_->setDestination(target);
}

void NavMeshAgent::resetPath() {
  if (agent_) agent_->resetPath();
}

bool NavMeshAgent::warp(Vec3 position) {
  if (!ensureAgent()) return false;
  agent_->warp(position);
  // The given position is taken at mesh level, so the offset is added just on the way out.
  // written_ must match the transform, or the next frame would warp again.
  written_ = agent_->position() + Vec3(0, baseOffset, 0);
  transform().setPosition(written_);
  return true;
}

Vec3 NavMeshAgent::destination() const {
  return agent_ ? agent_->destination() : transform().position();
}
float NavMeshAgent::remainingDistance() const {
  return agent_ ? agent_->remainingDistance() : 0.0f;
}
bool NavMeshAgent::arrived() const {
  return agent_ && agent_->arrived();
}
bool NavMeshAgent::hasPath() const {
  return agent_ && agent_->hasPath();
}
bool NavMeshAgent::pathPartial() const {
  return agent_ && agent_->pathPartial();
}
Vec3 NavMeshAgent::velocity() const {
  return agent_ ? agent_->velocity() : Vec3(0.0f);
}

void NavMeshAgent::onFrame() {
  if (!ensureAgent()) return;
  Transform& t = transform();
  // Runs before the step, so the agent walks on from the new place; the warp also zeroes its
  // velocity. The tolerance absorbs rounding in the transform.
  if (glm::length(t.position() - written_) > 1e-4f) agent_->warp(t.position() - Vec3(0, baseOffset, 0));
  applySettings();
  float dt = deltaTime();
  agent_->step(dt);
  Vec3 position = agent_->position() + Vec3(0, baseOffset, 0);
  Quat rotation = t.rotation();
  Vec3 heading = agent_->velocity();
  heading.y = 0;
  // A nearly still agent has no usable heading and keeps its rotation. At 120 degrees per second a
  // frame of 0.05 s turns at most 6 degrees.
  if (updateRotation && glm::length(heading) > 1e-3f)
    rotation = rotateTowards(rotation, lookRotation(heading), angularSpeed * dt);
  written_ = position;
  t.setPositionAndRotation(position, rotation);
}

}  // namespace quelmo::nav
