/*
 * Keeps an offset from local time to room time. addSample() picks the offset to head for from a
 * ring of recent pings, and roomTime() moves the applied offset towards it as local time passes.
 */
#include "platform/net/room_clock.h"

#include <algorithm>

namespace quelmo::net {

void RoomClock::addSample(int64_t localSend, int64_t serverTime, int64_t localReceive) {
  if (localReceive < localSend) return;
  const int64_t roundTrip = localReceive - localSend;
  // Rounded midpoint without overflow.
  const int64_t midpoint = localSend + roundTrip / 2;
  // Sent at 1000, answered with 5000 and received at 1400: the midpoint is 1200 and the offset
  // 3800.
  samples_[next_] = Sample{serverTime - midpoint, roundTrip};
  next_ = (next_ + 1) % kSamples;
  const bool first = count_ == 0;
  count_ = std::min(count_ + 1, kSamples);
  lastRoundTrip_ = roundTrip;
  const Sample* best = &samples_[0];
  for (size_t i = 1; i < count_; ++i) {
    if (samples_[i].roundTrip < best->roundTrip) best = &samples_[i];
  }
  target_ = best->offset;
  bestRoundTrip_ = best->roundTrip;
  // The first offset is applied whole, as there is no earlier one to move away from gradually.
  if (first) {
    applied_ = target_;
    lastLocal_ = localReceive;
  }
}

int64_t RoomClock::roomTime(int64_t localNow) {
  const int64_t elapsed = std::max<int64_t>(0, localNow - lastLocal_);
  lastLocal_ = std::max(lastLocal_, localNow);
  if (target_ > applied_) {
    applied_ = target_;
  } else if (target_ < applied_) {
    const auto step = static_cast<int64_t>(static_cast<double>(elapsed) * kSlewFraction);
    applied_ = std::max(target_, applied_ - step);
  }
  lastAnswer_ = std::max(lastAnswer_, localNow + applied_);
  return lastAnswer_;
}

}  // namespace quelmo::net
