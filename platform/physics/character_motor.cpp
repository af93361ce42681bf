#include "platform/physics/character_motor.h"

#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace quelmo::physics {

namespace {

constexpr int kMaxSlides = 4;
constexpr float kMinMove = 1e-5f;

// Closest hit of the capsule sweep that moves into a surface. Hits whose normal does not oppose the
// motion are touching contacts being left or slid along; counting them would glue the capsule to
// every surface it rests on.
struct CapsuleSweep final : btCollisionWorld::ConvexResultCallback {
  CapsuleSweep(const PhysicsWorld::Impl& w, const QueryFilter& f, const btVector3& d)
      : world(w), filter(f), dir(d) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) > -1e-4f) return 1.0f;
    m_closestHitFraction = r.m_hitFraction;
    normal = n;
    point = r.m_hitPointLocal;  // world space for convex sweeps
    hit = true;
    return r.m_hitFraction;
  }
  const PhysicsWorld::Impl& world;
  QueryFilter filter;
  btVector3 dir;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
  bool hit = false;
};

// Deepest penetration of the capsule into anything solid.
struct Penetration final : btCollisionWorld::ContactResultCallback {
  Penetration(const PhysicsWorld::Impl& w, const QueryFilter& f, const btCollisionObject* s)
      : world(w), filter(f), self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world.queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    float d = cp.getDistance();
    if (d < depth) {
      depth = d;
      // The normal points from B to A: the way A leaves B.
      push = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
  const PhysicsWorld::Impl& world;
  QueryFilter filter;
  const btCollisionObject* self;
  float depth = 0.0f;
  btVector3 push{0, 0, 0};
};

void requirePositiveSetting(float v, const char* field) {
  if (!(v > 0.0f) || !std::isfinite(v)) {
    throw PhysicsError(std::string("character ") + field + " must be a positive finite number, got " +
                       std::to_string(v));
  }
}

}  // namespace

CharacterMotor::CharacterMotor(PhysicsWorld& world, const CharacterSettings& settings, glm::vec3 position)
    : world_(world), settings_(settings), position_(position) {
  requirePositiveSetting(settings.radius, "radius");
  if (!(settings.height >= 2.0f * settings.radius) || !std::isfinite(settings.height)) {
    throw PhysicsError("character height must be at least twice the radius, got " +
                       std::to_string(settings.height));
  }
  if (!(settings.stepOffset >= 0.0f) || !std::isfinite(settings.stepOffset)) {
    throw PhysicsError("character stepOffset must be >= 0, got " + std::to_string(settings.stepOffset));
  }
  if (!(settings.slopeLimit >= 0.0f && settings.slopeLimit <= 90.0f)) {
    throw PhysicsError("character slopeLimit must lie in 0..90 degrees, got " +
                       std::to_string(settings.slopeLimit));
  }
  if (!(settings.skinWidth > 0.0f) || settings.skinWidth >= settings.radius) {
    throw PhysicsError("character skinWidth must be positive and smaller than the radius, got " +
                       std::to_string(settings.skinWidth));
  }
  minWalkableNormalY_ = std::cos(settings.slopeLimit * std::numbers::pi_v<float> / 180.0f) - 1e-4f;
  BodyDesc desc;
  desc.type = BodyType::Kinematic;
  desc.pose.position = position;
  desc.userId = settings.userId;
  desc.layer = settings.layer;
  desc.collidesWith = settings.collidesWith;
  body_ = world_.createBody(desc);
  ColliderDesc capsule;
  capsule.shape = CapsuleShape{settings.radius, settings.height};
  capsule.local.position = settings.center;
  capsule.userId = settings.userId;
  collider_ = world_.addCollider(body_, capsule);
}

CharacterMotor::~CharacterMotor() {
  world_.destroyBody(body_);
}

void CharacterMotor::setPosition(glm::vec3 position) {
  position_ = position;
  world_.teleport(body_, Pose{position, glm::quat(1, 0, 0, 0)});
}

void CharacterMotor::setDetectCollisions(bool on) {
  detectCollisions_ = on;
  world_.setEnabled(body_, on);
}

bool CharacterMotor::walkable(glm::vec3 normal) const {
  return normal.y >= minWalkableNormalY_;
}

glm::vec3 CharacterMotor::recover(glm::vec3 center) {
  PhysicsWorld::Impl& w = *world_.impl_;
  BodyRecord* b = w.body(body_);
  if (!b) return center;
  QueryFilter filter;
  filter.layers = settings_.collidesWith;
  filter.ignoreBody = body_;
  for (int i = 0; i < kMaxSlides; ++i) {
    b->rigid->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    Penetration p(w, filter, b->rigid.get());
    w.world->contactTest(b->rigid.get(), p);
    if (p.depth > -1e-4f) break;
    center += toGlm(p.push) * (-p.depth + 0.5f * settings_.skinWidth);
  }
  return center;
}

// Resting on an edge gives a slanted contact normal although the surface beyond the edge may be flat: the
// ledge of a step. Probe the surface just past the contact point, away from the capsule's axis.
bool CharacterMotor::stepEdge(glm::vec3 contact, glm::vec3 center) const {
  glm::vec3 away(contact.x - center.x, 0.0f, contact.z - center.z);
  float length = glm::length(away);
  if (length < 1e-4f) return false;
  QueryFilter filter;
  filter.layers = settings_.collidesWith;
  filter.ignoreBody = body_;
  glm::vec3 probe = contact + away / length * 0.02f + glm::vec3(0.0f, 0.05f, 0.0f);
  auto hit = world_.raycast(probe, {0.0f, -1.0f, 0.0f}, 0.1f, filter);
  return hit && walkable(hit->normal);
}

glm::vec3 CharacterMotor::slide(glm::vec3 center, glm::vec3 delta, Pass pass, CollisionFlags& flags,
                                bool& walkableGround, bool& anyGround) const {
  const PhysicsWorld::Impl& w = *world_.impl_;
  btCapsuleShape shape(settings_.radius, settings_.height - 2.0f * settings_.radius);
  QueryFilter filter;
  filter.layers = settings_.collidesWith;
  filter.ignoreBody = body_;
  glm::vec3 previousPlane(0.0f);
  bool havePlane = false;
  for (int i = 0; i < kMaxSlides; ++i) {
    float length = glm::length(delta);
    if (length < kMinMove) break;
    glm::vec3 dir = delta / length;
    btTransform from(btQuaternion::getIdentity(), toBt(center));
    btTransform to(btQuaternion::getIdentity(), toBt(center + delta));
    CapsuleSweep sweep(w, filter, toBt(dir));
    w.world->convexSweepTest(&shape, from, to, sweep);
    if (!sweep.hit) {
      center += delta;
      break;
    }
    glm::vec3 n = glm::normalize(toGlm(sweep.normal));
    // Stop short by the skin, measured along the normal.
    float approach = std::max(-glm::dot(dir, n), 0.05f);
    float travel = std::max(sweep.m_closestHitFraction * length - settings_.skinWidth / approach, 0.0f);
    center += dir * travel;
    glm::vec3 remaining = delta - dir * travel;

    bool ground = walkable(n);
    if (!ground && pass == Pass::Down && n.y > 1e-3f && sweep.point.y() <= ledgeLimit_) {
      ground = stepEdge(toGlm(sweep.point), center);
    }
    switch (pass) {
      case Pass::Up:
        flags.above = true;
        return center;  // a ceiling ends the lift
      case Pass::Side:
        if (n.y < -0.1f)
          flags.above = true;
        else if (!ground)
          flags.sides = true;
        break;
      case Pass::Down:
        if (n.y > 1e-3f) {
          flags.below = true;
          anyGround = true;
        }
        if (ground) {
          walkableGround = true;
          return center;  // standing: no sliding down a walkable slope
        }
        break;
    }
    glm::vec3 plane = n;
    if (pass == Pass::Side && !ground && n.y > 0.0f) {
      // A slope too steep to walk is a wall: slide along it, never up it.
      glm::vec3 flat(n.x, 0.0f, n.z);
      if (glm::length(flat) > 1e-4f) plane = glm::normalize(flat);
    }
    delta = remaining - plane * glm::dot(remaining, plane);
    if (havePlane && glm::dot(delta, previousPlane) < 0.0f) {
      // In a crease between two planes: move along their common line only.
      glm::vec3 crease = glm::cross(previousPlane, plane);
      float creaseLength = glm::length(crease);
      if (creaseLength < 1e-4f) break;
      crease /= creaseLength;
      delta = crease * glm::dot(delta, crease);
    }
    previousPlane = plane;
    havePlane = true;
  }
  return center;
}

CollisionFlags CharacterMotor::move(glm::vec3 displacement) {
  if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z)) {
    throw PhysicsError("character move: displacement is not finite");
  }
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const glm::vec3 start = recover(position_ + settings_.center);
  const glm::vec3 horizontal(displacement.x, 0.0f, displacement.z);
  const float vertical = displacement.y;
  const bool walking = flags_.below && glm::length(horizontal) > kMinMove;
  // Only a ledge no higher than the step offset above the feet may be stood on.
  ledgeLimit_ = start.y - 0.5f * settings_.height + settings_.stepOffset + 1e-3f;

  auto attempt = [&](float stepOffset, CollisionFlags& flags, bool& walkableGround, bool& anyGround) {
    glm::vec3 c = start;
    float lift = stepOffset + std::max(vertical, 0.0f);
    CollisionFlags upFlags;
    if (lift > 0.0f) c = slide(c, up * lift, Pass::Up, upFlags, walkableGround, anyGround);
    // A ceiling met only by the step lift is not a collision above.
    if (vertical > 0.0f) flags.above = upFlags.above;
    float lifted = c.y - start.y;
    float stepPart = std::min(lifted, stepOffset);
    c = slide(c, horizontal, Pass::Side, flags, walkableGround, anyGround);
    float drop = stepPart + std::max(-vertical, 0.0f);
    if (drop > 0.0f) c = slide(c, -up * drop, Pass::Down, flags, walkableGround, anyGround);
    return c;
  };

  CollisionFlags flags;
  bool walkableGround = false, anyGround = false;
  glm::vec3 end = attempt(walking ? settings_.stepOffset : 0.0f, flags, walkableGround, anyGround);
  if (walking && settings_.stepOffset > 0.0f && anyGround && !walkableGround && end.y > start.y + 1e-4f) {
    // The step landed on a slope too steep to stand on: take the move without the step.
    flags = CollisionFlags{};
    walkableGround = anyGround = false;
    end = attempt(0.0f, flags, walkableGround, anyGround);
  }

  glm::vec3 newPosition = end - settings_.center;
  lastMotion_ = newPosition - position_;
  position_ = newPosition;
  flags_ = flags;
  world_.setPose(body_, Pose{position_, glm::quat(1, 0, 0, 0)});
  return flags;
}

}  // namespace quelmo::physics
