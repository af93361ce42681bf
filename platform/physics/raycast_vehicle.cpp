// Raycast vehicles: Bullet's suspension with our tyre model (see raycast_vehicle.h).

#include "platform/physics/vehicle_impl.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quelmo::physics {

namespace {

constexpr float kPi = 3.14159265f;
// Below these speeds the slip is measured against them instead (no division by a vanishing speed); the
// clamps to what stops the contact point take over there.
constexpr float kSlipRatioMinSpeed = 1.0f;
constexpr float kSlipAngleMinSpeed = 0.6f;

// 0..1 rising to 1 at s = 1, then down towards slideGrip.
float tyreCurve(float s, const TyreDesc& t) {
  if (s <= 1.0f) return s * (2.0f - s);
  return t.slideGrip + (1.0f - t.slideGrip) * std::exp(-(s - 1.0f) * t.falloff);
}

// Effective mass of the chassis at `rel` (from the centre of mass) along unit `dir`.
float effectiveMass(const btRigidBody& body, const btVector3& rel, const btVector3& dir) {
  btVector3 c = rel.cross(dir);
  float inv = body.getInvMass() + c.dot(body.getInvInertiaTensorWorld() * c);
  return inv > 1e-9f ? 1.0f / inv : 0.0f;
}

void checkWheel(const WheelDesc& w, std::size_t i) {
  auto bad = [&](const char* field) {
    throw PhysicsError("wheel " + std::to_string(i) + ": " + field + " must be positive");
  };
  if (!(w.radius > 0)) bad("radius");
  if (!(w.restLength > 0)) bad("restLength");
  if (!(w.travel > 0)) bad("travel");
  if (!(w.stiffness > 0)) bad("stiffness");
  if (!(w.inertia > 0)) bad("inertia");
  if (!(w.tyre.grip > 0)) bad("tyre.grip");
  if (!(w.tyre.peakSlipRatio > 0)) bad("tyre.peakSlipRatio");
  if (!(w.tyre.peakSlipAngle > 0)) bad("tyre.peakSlipAngle");
  if (!(w.maxSuspensionForce > 0)) bad("maxSuspensionForce");
}

}  // namespace

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  QueryFilter filter;
  filter.ignoreBody = chassis_;
  btVector3 d = to - from;
  float length = d.length();
  auto hit = length > 0 ? world_.raycast(toGlm(from), toGlm(d), length, filter) : std::nullopt;
  if (!hit) {
    grounds.push_back(0);
    return nullptr;
  }
  result.m_hitPointInWorld = toBt(hit->point);
  result.m_hitNormalInWorld = toBt(hit->normal);
  result.m_distFraction = hit->distance / length;
  grounds.push_back(hit->bodyUserId ? hit->bodyUserId : hit->colliderUserId);
  return this;  // Bullet only tests it for null
}

VehicleAction::VehicleAction(PhysicsWorld& world, PhysicsWorld::Impl& impl, BodyHandle chassisBody,
                             const VehicleDesc& d, std::unique_ptr<WheelRaycaster> caster)
    : btRaycastVehicle(btVehicleTuning(), impl.body(chassisBody)->rigid.get(), caster.get()),
      chassis(chassisBody),
      desc(d),
      controls(d.wheels.size()),
      states(d.wheels.size()),
      raycaster(std::move(caster)),
      impl_(impl) {
  (void)world;
  setCoordinateSystem(0, 1, 2);
  for (const WheelDesc& w : desc.wheels) {
    btVehicleTuning tuning;
    tuning.m_suspensionStiffness = w.stiffness;
    tuning.m_suspensionCompression = w.compressionDamping;
    tuning.m_suspensionDamping = w.relaxationDamping;
    tuning.m_maxSuspensionTravelCm = w.travel * 100.0f;
    tuning.m_maxSuspensionForce = w.maxSuspensionForce;
    btWheelInfo& info = addWheel(toBt(w.position), btVector3(0, -1, 0), btVector3(-1, 0, 0), w.restLength,
                                 w.radius, tuning, w.position.z > 0);
    info.m_suspensionStiffness = w.stiffness;
    info.m_wheelsDampingCompression = w.compressionDamping;
    info.m_wheelsDampingRelaxation = w.relaxationDamping;
  }
  placeWheels(*impl.body(chassisBody));
  resetSuspension();
}

void VehicleAction::placeWheels(const BodyRecord& body) {
  if (placed_ && body.frameLocal == placedFor_) return;
  btTransform inv = body.frameLocal.inverse();
  for (int i = 0; i < getNumWheels(); ++i) {
    btWheelInfo& info = m_wheelInfo[i];
    info.m_chassisConnectionPointCS = inv * toBt(desc.wheels[static_cast<std::size_t>(i)].position);
    info.m_wheelDirectionCS = inv.getBasis() * btVector3(0, -1, 0);
    info.m_wheelAxleCS = inv.getBasis() * btVector3(-1, 0, 0);
  }
  placedFor_ = body.frameLocal;
  placed_ = true;
}

void VehicleAction::updateAction(btCollisionWorld*, btScalar step) {
  const BodyRecord* body = impl_.body(chassis);
  if (!body || !body->inWorld) return;
  placeWheels(*body);
  for (int i = 0; i < getNumWheels(); ++i) {
    m_wheelInfo[i].m_steering = controls[static_cast<std::size_t>(i)].steering;
  }
  raycaster->grounds.clear();
  const bool simulated = body->desc.type == BodyType::Dynamic;
  if (simulated) {
    updateVehicle(step);
  } else {
    // Followed, not simulated: place the wheels on the ground and roll them with the chassis.
    for (int i = 0; i < getNumWheels(); ++i) {
      updateWheelTransform(i, false);
      rayCast(m_wheelInfo[i]);
    }
    btVector3 v = getRigidBody()->getLinearVelocity();
    btVector3 fwd = getRigidBody()->getWorldTransform().getBasis() *
                    (body->frameLocal.getBasis().transpose() * btVector3(0, 0, 1));
    for (std::size_t i = 0; i < states.size(); ++i) states[i].spin = fwd.dot(v) / desc.wheels[i].radius;
  }
  for (int i = 0; i < getNumWheels(); ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    btWheelInfo& info = m_wheelInfo[i];
    WheelState& s = states[k];
    const WheelDesc& w = desc.wheels[k];
    s.contact = info.m_raycastInfo.m_isInContact;
    s.contactPoint = toGlm(info.m_raycastInfo.m_contactPointWS);
    s.contactNormal = toGlm(info.m_raycastInfo.m_contactNormalWS);
    s.groundBodyUserId = s.contact && k < raycaster->grounds.size() ? raycaster->grounds[k] : 0;
    s.suspensionLength = info.m_raycastInfo.m_suspensionLength;
    s.compression = std::clamp((w.restLength - s.suspensionLength) / w.travel, 0.0f, 1.0f);
    s.load = s.contact ? std::min(info.m_wheelsSuspensionForce, w.maxSuspensionForce) : 0.0f;
    if (!simulated) s.rotation = std::fmod(s.rotation + s.spin * step, 2 * kPi);
    info.m_rotation = s.rotation;
    info.m_deltaRotation = 0;
    s.center = w.position + glm::vec3(0, -s.suspensionLength, 0);
  }
}

void VehicleAction::updateFriction(btScalar step) {
  btRigidBody& body = *getRigidBody();
  const int n = getNumWheels();
  const int substeps = std::max(1, desc.substeps);
  const float h = step / static_cast<float>(substeps);
  int touching = 0, pushing = 0;
  for (int i = 0; i < n; ++i) {
    if (!m_wheelInfo[i].m_raycastInfo.m_isInContact) continue;
    ++touching;
    const WheelControl& c = controls[static_cast<std::size_t>(i)];
    if (c.driveTorque != 0.0f || c.brakeTorque > 0.0f) ++pushing;
  }
  const float share = 1.0f / static_cast<float>(std::max(1, touching));
  // The wheels that drive or brake move the chassis between them.
  const float pushShare = 1.0f / static_cast<float>(std::max(1, pushing));

  // Every wheel's force comes from the same state of the chassis, and all are applied together: one at
  // a time, the first wheel's push would turn the chassis under the others and leave them fighting it.
  struct Push {
    btVector3 impulse{0, 0, 0};
    btVector3 at{0, 0, 0};
  };
  Push pushes[16];
  int pushCount = 0;

  for (int i = 0; i < n; ++i) {
    const std::size_t wi = static_cast<std::size_t>(i);
    btWheelInfo& info = m_wheelInfo[i];
    WheelState& s = states[wi];
    const WheelDesc& w = desc.wheels[wi];
    const WheelControl& c = controls[wi];
    const TyreDesc& t = w.tyre;
    const float r = w.radius;

    if (!info.m_raycastInfo.m_isInContact) {
      // In the air: drive and brakes spin the wheel alone.
      s.spin += step * c.driveTorque / w.inertia;
      float brake = (c.brakeTorque + 2.0f) * step / w.inertia;
      s.spin = std::abs(s.spin) <= brake ? 0.0f : s.spin - std::copysign(brake, s.spin);
      s.rotation = std::fmod(s.rotation + s.spin * step, 2 * kPi);
      s.slipRatio = s.slipAngle = s.slide = s.slideSpeed = 0;
      s.longitudinalForce = s.lateralForce = 0;
      continue;
    }

    const btVector3 normal = info.m_raycastInfo.m_contactNormalWS;
    btVector3 axle = info.m_raycastInfo.m_wheelAxleWS;  // points left (-x), steered
    btVector3 side = axle - normal * normal.dot(axle);
    if (side.length2() < 1e-8f) continue;
    side.normalize();
    btVector3 fwd = normal.cross(side).normalized();

    const btVector3 com = body.getCenterOfMassPosition();
    const btVector3 contact = info.m_raycastInfo.m_contactPointWS;
    btVector3 rel = contact - com;
    // Forces act between the contact point and the centre of mass height (see WheelDesc::forceHeight).
    btVector3 applyAt = rel - normal * (normal.dot(rel) * w.forceHeight);
    const btVector3 v = body.getVelocityInLocalPoint(rel);
    const float vLong0 = fwd.dot(v);
    const float vLat = side.dot(v);  // towards -x is positive
    const float load = std::min(info.m_wheelsSuspensionForce, w.maxSuspensionForce);
    const float maxForce = load * t.grip;
    const float massLong = effectiveMass(body, rel, fwd);
    const float massLat = effectiveMass(body, rel, side);
    // The part of the chassis this wheel moves.
    const float chassisShare = std::max(1.0f, massLong * pushShare);

    const float tanAlpha = vLat / std::max(std::abs(vLong0), kSlipAngleMinSpeed);
    const float sy = tanAlpha / t.peakSlipAngle;
    const float roll = w.rollingResistance * load * r;
    // The slip velocity u = spin r - vLong moves by u' = r (T - r Fx) / I - Fx / m: solved backward in
    // time with Fx linearised in u, wheel and chassis together, so the wheel neither lags nor rings.
    const float k = r * r / w.inertia + 1.0f / chassisShare;
    float spin = s.spin;
    float vLong = vLong0;
    float sumFx = 0, sumFy = 0, sumS = 0;
    // Combined force along the wheel for slip velocity u (sy fixed over the step), and its slope.
    auto force = [&](float u, float vKappa, float& fy, float& sc) {
      float sx = u / vKappa / t.peakSlipRatio;
      sc = std::sqrt(sx * sx + sy * sy);
      if (sc <= 1e-6f) {
        fy = 0;
        return 0.0f;
      }
      float f = maxForce * tyreCurve(sc, t) / sc;
      fy = -f * sy;
      return f * sx;
    };
    for (int j = 0; j < substeps; ++j) {
      const float vKappa = std::max(std::abs(vLong), kSlipRatioMinSpeed);
      float u = spin * r - vLong;
      float fy = 0, sc = 0;
      float fx = force(u, vKappa, fy, sc);
      float torque = c.driveTorque - std::copysign(std::min(roll, std::abs(spin) * w.inertia / h), spin);
      // Brakes oppose the spin; a stopped wheel stays locked while they hold more than the rest of
      // the torque on it.
      const float spinSign = spin;
      if (spin != 0.0f) {
        torque -= std::copysign(c.brakeTorque, spin);
      } else {
        torque -= std::clamp(torque - r * fx, -c.brakeTorque, c.brakeTorque);
      }
      float slope = sc < 1.0f ? maxForce * (2.0f - 2.0f * sc) / (t.peakSlipRatio * vKappa) : 0.0f;
      float du = h * (r * torque / w.inertia - k * fx) / (1.0f + h * k * slope);
      // Sliding friction that would carry the slip through zero stops at zero instead of ringing.
      if (u != 0.0f && (u + du) * u < 0.0f) du = -u;
      float fyEnd = 0, scEnd = 0;
      float fxEnd = force(u + du, vKappa, fyEnd, scEnd);
      vLong += h * fxEnd / chassisShare;
      spin = (u + du + vLong) / r;
      // Brakes stop a wheel; they never turn it the other way.
      if (c.brakeTorque > 0 && spinSign * spin < 0 && spinSign * c.driveTorque <= 0) spin = 0;
      if (spinSign == 0.0f && std::abs(spin) * w.inertia < 1e-3f * h) spin = 0;
      sumFx += 0.5f * (fx + fxEnd);
      sumFy += 0.5f * (fy + fyEnd);
      sumS += scEnd;
    }
    s.spin = spin;
    s.rotation = std::fmod(s.rotation + spin * step, 2 * kPi);
    float fx = sumFx / substeps;
    float fy = sumFy / substeps;
    const float vKappa = std::max(std::abs(vLong0), kSlipRatioMinSpeed);
    s.slipRatio = (spin * r - vLong0) / vKappa;
    s.slipAngle = std::atan(tanAlpha);
    s.slide = sumS / substeps;
    s.slideSpeed = std::sqrt((spin * r - vLong0) * (spin * r - vLong0) + vLat * vLat);

    // No tyre force reverses the motion of its contact point within a step: the clamp is what makes a
    // stopped car stand still instead of creeping. Each touching wheel takes its share of the stop.
    float jx = fx * step;
    float jy = fy * step;
    float limY = massLat * std::abs(vLat) * share;
    jy = std::clamp(jy, -limY, limY);
    if (jx * vLong0 < 0) {
      float limX = massLong * std::abs(vLong0) * share;
      if (spin == 0.0f || std::abs(jx) > limX) jx = std::clamp(jx, -limX, limX);
    }
    s.longitudinalForce = jx / step;
    s.lateralForce = jy / step;
    if (pushCount < 16) pushes[pushCount++] = {fwd * jx + side * jy, applyAt};
  }
  for (int i = 0; i < pushCount; ++i) body.applyImpulse(pushes[i].impulse, pushes[i].at);
}

// ---------------------------------------------------------------- the world's side

VehicleHandle PhysicsWorld::createVehicle(BodyHandle chassis, const VehicleDesc& desc) {
  Impl& w = *impl_;
  BodyRecord* b = w.body(chassis);
  if (!b) throw PhysicsError("vehicle: the chassis body is dead");
  if (desc.wheels.empty()) throw PhysicsError("vehicle: no wheels");
  if (desc.wheels.size() > 16) throw PhysicsError("vehicle: at most 16 wheels");
  for (std::size_t i = 0; i < desc.wheels.size(); ++i) checkWheel(desc.wheels[i], i);
  std::uint32_t slot = 0;
  while (slot < w.vehicles.size() && w.vehicles[slot]->alive) ++slot;
  if (slot == w.vehicles.size()) w.vehicles.push_back(std::make_unique<VehicleRecord>());
  VehicleRecord& v = *w.vehicles[slot];
  v.alive = true;
  v.action = std::make_unique<VehicleAction>(*this, w, chassis, desc,
                                             std::make_unique<WheelRaycaster>(*this, chassis));
  w.world->addAction(v.action.get());
  b->rigid->setActivationState(DISABLE_DEACTIVATION);
  return {slot, v.generation};
}

VehicleRecord* PhysicsWorld::Impl::vehicle(VehicleHandle h) const {
  if (h.index >= vehicles.size()) return nullptr;
  VehicleRecord& v = *vehicles[h.index];
  return v.alive && v.generation == h.generation ? &v : nullptr;
}

void PhysicsWorld::Impl::releaseVehicle(VehicleRecord& v) {
  world->removeAction(v.action.get());
  if (BodyRecord* b = body(v.action->chassis)) b->rigid->forceActivationState(ACTIVE_TAG);
  v.action.reset();
  v.alive = false;
  ++v.generation;
}

void PhysicsWorld::Impl::releaseVehiclesOf(BodyHandle chassis) {
  for (auto& v : vehicles) {
    if (v->alive && v->action->chassis == chassis) releaseVehicle(*v);
  }
}

void PhysicsWorld::destroyVehicle(VehicleHandle h) {
  if (VehicleRecord* v = impl_->vehicle(h)) impl_->releaseVehicle(*v);
}

bool PhysicsWorld::alive(VehicleHandle h) const {
  return impl_->vehicle(h) != nullptr;
}

int PhysicsWorld::wheelCount(VehicleHandle h) const {
  VehicleRecord* v = impl_->vehicle(h);
  return v ? v->action->getNumWheels() : 0;
}

void PhysicsWorld::setWheelControl(VehicleHandle h, int wheel, const WheelControl& control) {
  VehicleRecord* v = impl_->vehicle(h);
  if (!v || wheel < 0 || wheel >= v->action->getNumWheels()) return;
  v->action->controls[static_cast<std::size_t>(wheel)] = control;
}

WheelState PhysicsWorld::wheelState(VehicleHandle h, int wheel) const {
  VehicleRecord* v = impl_->vehicle(h);
  if (!v || wheel < 0 || wheel >= v->action->getNumWheels()) return {};
  return v->action->states[static_cast<std::size_t>(wheel)];
}

void PhysicsWorld::setTyre(VehicleHandle h, int wheel, const TyreDesc& tyre) {
  VehicleRecord* v = impl_->vehicle(h);
  if (!v || wheel < 0 || wheel >= v->action->getNumWheels()) return;
  WheelDesc d = v->action->desc.wheels[static_cast<std::size_t>(wheel)];
  d.tyre = tyre;
  checkWheel(d, static_cast<std::size_t>(wheel));
  v->action->desc.wheels[static_cast<std::size_t>(wheel)] = d;
}

void PhysicsWorld::resetWheels(VehicleHandle h) {
  VehicleRecord* v = impl_->vehicle(h);
  if (!v) return;
  for (auto& s : v->action->states) s.spin = 0;
  v->action->resetSuspension();
}

}  // namespace quelmo::physics
