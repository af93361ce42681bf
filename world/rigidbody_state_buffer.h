#pragma once

// The received states of a replicated rigid body, newest first, in a fixed array of 20 records: a
// received state shifts the records in place (the oldest drops out) and nothing is allocated. sample()
// says where the body should be shown at a target time: between the two states around it, or
// extrapolated from the newest one for a limited time, or nowhere (left to local physics).

#include <array>
#include <cstdint>

#include "platform/core/math.h"

namespace quelmo::world {

struct RigidbodyState {
  double timestamp = 0;  // send time on the room clock, seconds
  Vec3 pos{0};
  Vec3 velocity{0};
  Quat rot{1, 0, 0, 0};
  Vec3 angularVelocity{0};  // radians per second
};

struct RigidbodySample {
  enum class Kind { None, Interpolated, Extrapolated };
  Kind kind = Kind::None;
  Vec3 pos{0};
  Quat rot{1, 0, 0, 0};
  Vec3 velocity{0};         // extrapolated only
  Vec3 angularVelocity{0};  // extrapolated only
};

class RigidbodyStateBuffer {
 public:
  static constexpr int kCapacity = 20;

  // Stores `s` as the newest record. False when it is older than the record before it: a state that
  // arrived out of order makes one disordered pair, reported once, when it arrives (the records are
  // kept in arrival order all the same, and later states in order are not reported again).
  bool receive(const RigidbodyState& s);
  RigidbodySample sample(double targetTime, double extrapolationLimit) const;

  int count() const { return count_; }
  const RigidbodyState& at(int i) const { return states_[static_cast<size_t>(i)]; }

 private:
  std::array<RigidbodyState, kCapacity> states_{};
  int count_ = 0;
};

}  // namespace quelmo::world
