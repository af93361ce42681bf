#pragma once

#include <algorithm>

namespace quelmo::net {

// Waits between attempts to reach a room service that is down: 1 s, then twice as long each time up
// to 30 s, each spread by up to a fifth either way so that the players of a service that comes back do
// not all knock in the same instant.
class ReconnectBackoff {
 public:
  static constexpr double kFirstSeconds = 1;
  static constexpr double kLongestSeconds = 30;

  // The wait before the next attempt; `unitRandom` is a draw from [0, 1].
  double next(double unitRandom) {
    const double base =
        std::min(kLongestSeconds, kFirstSeconds * static_cast<double>(1u << std::min(attempts_, 5)));
    ++attempts_;
    return base * (0.8 + 0.4 * std::clamp(unitRandom, 0.0, 1.0));
  }
  // After a connection that worked: the next wait is the first again.
  void reset() { attempts_ = 0; }
  int attempts() const { return attempts_; }

 private:
  int attempts_ = 0;
};

}  // namespace quelmo::net
