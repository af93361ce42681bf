/*
 * Places a chase camera once per late frame. place() derives a yaw from the target's nose and
 * motion, sets the wanted spot behind that yaw, eases the camera towards it and shortens the
 * result where a wall is in the way. yaw_ carries over between frames, while the position is read
 * back from the transform, so easing goes on from wherever a wall stopped the camera.
 */
#include "platform/packages/car_camera.h"

#include <cmath>

#include "platform/core/type_registry.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace quelmo::packages {

void CarCamera::reflect(TypeBuilder<CarCamera>& t) {
  t.field("playerCar", &CarCamera::playerCar);
  t.field("distance", &CarCamera::distance);
  t.field("height", &CarCamera::height);
  t.field("lookHeight", &CarCamera::lookHeight);
  t.field("positionDamping", &CarCamera::positionDamping);
  t.field("rotationDamping", &CarCamera::rotationDamping);
  t.field("lookAhead", &CarCamera::lookAhead);
  t.field("wallMargin", &CarCamera::wallMargin);
  t.field("speedPullBack", &CarCamera::speedPullBack);
  t.op("SetPlayerCar", &CarCamera::SetPlayerCar);
}

void CarCamera::SetPlayerCar(Ref<SceneObject> target) {
  playerCar = target;
  // Snaps even when the target is the same as before, which the comparison in onLateFrame would
  // not notice.
  snap_ = true;
}

void CarCamera::onLateFrame() {
  if (playerCar.get() != last_.get()) snap_ = true;
  last_ = playerCar;
  place(deltaTime(), snap_);
  snap_ = false;
}

void CarCamera::place(float dt, bool snap) {
  SceneObject* target = playerCar.get();
  if (!target) return;
  const Transform& t = target->transform();
  auto* body = target->getComponentInParent<physics::Rigidbody>();
  Vec3 velocity = body ? body->velocity() : Vec3(0);
  Vec3 flat = projectOnPlane(velocity, kVecUp);
  Vec3 heading = projectOnPlane(t.forward(), kVecUp);
  // A target pointing straight up or down has no horizontal nose direction, so its up vector
  // stands in.
  if (sqrMagnitude(heading) < 1e-4f) heading = projectOnPlane(t.up(), kVecUp);
  // Moving forwards faster than a walk, sit behind the motion, not the nose (a slide shows as such).
  float fwdSpeed = dot(flat, normalizedOrZero(heading));
  Vec3 look = (fwdSpeed > 3.0f) ? lerp(normalizedOrZero(heading), normalizedOrZero(flat), 0.5f) : heading;
  float wantYaw = std::atan2(look.x, look.z);
  float turnRate = body ? dot(body->angularVelocity(), kVecUp) : 0.0f;
  wantYaw += turnRate * lookAhead;
  if (snap) {
    yaw_ = wantYaw;
  } else {
    // Takes the short way round: from -3.1 to 3.1 rad is about -0.08, not 6.2.
    float diff = std::remainder(wantYaw - yaw_, 6.2831853f);
    // The cap at 1 keeps a long frame from overshooting the wanted yaw.
    yaw_ += diff * std::min(1.0f, rotationDamping * dt);
  }
  Vec3 back(std::sin(yaw_), 0, std::cos(yaw_));
  Vec3 focus = t.position() + kVecUp * lookHeight;
  float dist = distance + speedPullBack * magnitude(velocity);
  wanted_ = t.position() - back * dist + kVecUp * height;

  Vec3 pos = transform().position();
  Vec3 next = snap ? wanted_ : lerp(pos, wanted_, std::min(1.0f, positionDamping * dt));
  // Keep out of walls: sweep a sphere from the focus to the spot; stop short of the first hit.
  auto& physics = physics::physicsOf(engine());
  if (physics.hasWorld()) {
    physics::QueryFilter filter;
    // The target's own body is skipped, since the sweep starts at a point on or near it and could
    // hit it at once.
    if (body) filter.ignoreBody = body->handle();
    physics::ShapeDesc sphere = physics::SphereShape{wallMargin};
    auto hit = physics.world().sweep(sphere, physics::Pose{focus, {1, 0, 0, 0}}, next, filter);
    // Stops 2 percent of the path before the contact: a hit at 0.5 puts the camera at 0.48.
    if (hit) next = focus + (next - focus) * std::max(0.0f, hit->fraction - 0.02f);
  }
  transform().setPositionAndRotation(next, lookRotation(focus + back * 2.0f - next, kVecUp));
}

}  // namespace quelmo::packages
