/*
 * Flies an object along a spline and turns it as it goes. The start step puts it on the first
 * point with a matching heading; each frame then spins the named parts, advances the stored
 * segment and fraction by the distance due, moves the object and finally turns it. The heading and
 * bank kept between frames are what make the turn rate and the smooth roll possible.
 */
#include "missions/KXFlyPath.h"

#include "platform/core/type_registry.h"

#include <algorithm>
#include <cmath>

namespace TarnHeliproject {

using quelmo::Vec3;

void KXFlyPath::reflect(quelmo::TypeBuilder<KXFlyPath>& t) {
  t.field("points", &KXFlyPath::points);
  t.field("speed", &KXFlyPath::speed);
  t.field("startDelay", &KXFlyPath::startDelay);
  t.field("loop", &KXFlyPath::loop);
  t.field("bankFactor", &KXFlyPath::bankFactor);
  t.field("lookAt", &KXFlyPath::lookAt);
  t.field("lookDamping", &KXFlyPath::lookDamping);
  t.field("spinParts", &KXFlyPath::spinParts);
  t.field("spinBase", &KXFlyPath::spinBase);
  t.field("spinRates", &KXFlyPath::spinRates);
}

// Blends four neighbouring points; the curve passes through the middle two, so t = 0 gives the
// segment's first point and t = 1 its last. `points` must not be empty.
Vec3 KXFlyPath::pointOnCurve(size_t segment, float t) const {
  const size_t n = points.size();
  // Finds neighbours beyond the ends. With four points, index -1 wraps to 3 on a loop, while on an
  // open path it is clamped to 0, repeating the end point.
  auto at = [&](long i) {
    if (loop)
      return points[static_cast<size_t>((i % static_cast<long>(n) + static_cast<long>(n)) %
                                        static_cast<long>(n))];
    return points[static_cast<size_t>(std::clamp(i, 0L, static_cast<long>(n) - 1))];
  };
  const long i = static_cast<long>(segment);
  const Vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

void KXFlyPath::onStart() {
  startedAt_ = time();
  if (!points.empty()) transform().setPosition(points.front());
  if (points.size() >= 2) {
    const Vec3 d = points[1] - points[0];
    // Zero degrees looks along +z and 90 along +x. Storing the heading keeps the first moving
    // frame from reading a false turn out of the default 0.
    heading_ = std::atan2(d.x, d.z) * 57.29578f;
    transform().setRotation(quelmo::eulerToQuat(Vec3(0, heading_, 0)));
  }
}

// With a target it eases towards it and ignores `towards`; otherwise it derives yaw, pitch and
// bank from the step between the two points.
void KXFlyPath::face(Vec3 from, Vec3 towards, float dt) {
  if (quelmo::SceneObject* target = lookAt.get()) {
    const Vec3 aim = target->transform().position() - from;
    if (glm::length(aim) < 1e-4f) return;
    const float f = std::clamp(lookDamping * dt, 0.0f, 1.0f);
    transform().setRotation(quelmo::slerp(transform().rotation(), quelmo::lookRotation(aim), f));
    return;
  }
  const Vec3 d = towards - from;
  // With no horizontal movement the heading is undefined, and a zero dt cannot be divided by, so
  // the last rotation stays.
  if (glm::length(Vec3(d.x, 0, d.z)) < 1e-4f || dt <= 0) return;
  float heading = std::atan2(d.x, d.z) * 57.29578f;
  // Takes the short way round: from 350 to 10 degrees the difference of -340 becomes a turn of 20.
  float turn = std::remainder(heading - heading_, 360.0f);
  heading_ = heading;
  // A turn of 1 degree in 0.02 s is 50 degrees a second; at factor 0.6 that asks for a bank of
  // -30, within the limit of 35.
  const float wantedBank = std::clamp(-turn / dt * bankFactor, -35.0f, 35.0f);
  bank_ += (wantedBank - bank_) * std::clamp(3.0f * dt, 0.0f, 1.0f);
  // The nose follows half the slope: a climb of 20 degrees gives a pitch of -10.
  const float pitch = -std::atan2(d.y, glm::length(Vec3(d.x, 0, d.z))) * 57.29578f * 0.5f;
  transform().setRotation(quelmo::eulerToQuat(Vec3(pitch, heading_, bank_)));
}

void KXFlyPath::onFrame() {
  const float dt = deltaTime();
  spun_ += dt;
  for (size_t i = 0; i < spinParts.size(); ++i) {
    quelmo::SceneObject* part = object().findChild(spinParts[i]);
    if (!part) continue;
    const Vec3 base = i < spinBase.size() ? spinBase[i] : Vec3(0);
    const Vec3 rate = i < spinRates.size() ? spinRates[i] : Vec3(0);
    // Time wraps every 360 s; at a whole number of degrees a second that is a whole number of
    // turns, so the wrap does not show.
    const Vec3 angles = base + rate * std::fmod(spun_, 360.0f);
    part->transform().setLocalRotation(quelmo::eulerToQuat(angles));
  }
  // While waiting, or after the end, the object stands still but goes on tracking its `lookAt`
  // target.
  if (points.size() < 2 || finished_ || time() - startedAt_ < startDelay) {
    if (lookAt) face(transform().position(), transform().position(), dt);
    return;
  }
  // A loop has one more segment, from the last point back to the first.
  const size_t segments = loop ? points.size() : points.size() - 1;
  float travel = speed * dt;
  Vec3 at = pointOnCurve(segment_, t_);
  // Walk the curve in small steps so the speed along it stays even whatever the segments' lengths.
  while (travel > 0 && !finished_) {
    const float next = std::min(1.0f, t_ + 0.02f);
    const Vec3 ahead = pointOnCurve(segment_, next);
    const float len = glm::length(ahead - at);
    if (len > travel) {
      // The rest of the distance ends inside this step, so the fraction is shared out in
      // proportion: from 0.40 towards 0.42, with 0.5 left of a step 2 long, it becomes 0.405.
      t_ += (next - t_) * travel / len;
      at = pointOnCurve(segment_, t_);
      break;
    }
    travel -= len;
    t_ = next;
    at = ahead;
    // Distance still left carries over into the next segment, so passing a point costs no speed.
    if (t_ >= 1.0f) {
      t_ = 0;
      if (++segment_ >= segments) {
        if (loop)
          segment_ = 0;
        else
          finished_ = true;
      }
    }
  }
  const Vec3 from = transform().position();
  transform().setPosition(at);
  face(from, at, dt);
}

}  // namespace TarnHeliproject
