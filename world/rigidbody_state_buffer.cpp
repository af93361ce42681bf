#include "world/rigidbody_state_buffer.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace quelmo::world {

bool RigidbodyStateBuffer::receive(const RigidbodyState& s) {
  for (int i = kCapacity - 1; i >= 1; --i) states_[size_t(i)] = states_[size_t(i - 1)];
  states_[0] = s;
  count_ = std::min(count_ + 1, kCapacity);
  // The records shift as pairs, so the only pair a state can put out of order is its own with the one
  // before it; older pairs were judged when they arrived.
  return count_ < 2 || !(states_[0].timestamp < states_[1].timestamp);
}

RigidbodySample RigidbodyStateBuffer::sample(double targetTime, double extrapolationLimit) const {
  RigidbodySample out;
  // Without a received state there is nothing to show: the owner's own copy, which never receives
  // any, is left to its physics instead of being pulled to the zero records.
  if (count_ == 0) return out;
  const RigidbodyState& newest = states_[0];
  if (newest.timestamp > targetTime) {
    int i = 0;
    while (i < count_ && states_[size_t(i)].timestamp > targetTime) ++i;
    if (i == count_) i = count_ - 1;
    const RigidbodyState& l = states_[size_t(i)];
    const RigidbodyState& r = states_[size_t(std::max(i - 1, 0))];
    const double span = r.timestamp - l.timestamp;
    const double t = span > 0.0001 ? (targetTime - l.timestamp) / span : 0.0;
    const float tf = clamp01(static_cast<float>(t));
    out.kind = RigidbodySample::Kind::Interpolated;
    out.pos = lerp(l.pos, r.pos, tf);
    out.rot = slerp(l.rot, r.rot, tf);
    return out;
  }
  const float e = static_cast<float>(targetTime - newest.timestamp);
  if (!(e < extrapolationLimit)) return out;
  const float speed = glm::length(newest.angularVelocity);
  const float angle = e * speed * 57.29578f;
  const Quat turn = speed > 0 ? angleAxis(angle, newest.angularVelocity / speed) : Quat(1, 0, 0, 0);
  out.kind = RigidbodySample::Kind::Extrapolated;
  out.pos = newest.pos + newest.velocity * e;
  out.rot = turn * newest.rot;
  out.velocity = newest.velocity;
  out.angularVelocity = newest.angularVelocity;
  return out;
}

}  // namespace quelmo::world
