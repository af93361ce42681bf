#pragma once

#include <algorithm>
#include <cstdint>

namespace quelmo::server {

// A rate limit: `rate` tokens a second, holding at most `burst`. Times are in microseconds.
class TokenBucket {
 public:
  TokenBucket() = default;
  TokenBucket(double rate, double burst, int64_t nowMicros)
      : rate_(rate), burst_(burst), tokens_(burst), last_(nowMicros) {}

  // Takes one token if there is one.
  bool take(int64_t nowMicros) {
    tokens_ = std::min(burst_, tokens_ + static_cast<double>(nowMicros - last_) * rate_ * 1e-6);
    last_ = nowMicros;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

 private:
  double rate_ = 0;
  double burst_ = 0;
  double tokens_ = 0;
  int64_t last_ = 0;
};

}  // namespace quelmo::server
