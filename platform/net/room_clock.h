#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quelmo::net {

// The room clock as seen by one client: local time plus an offset learnt from ping exchanges. Each
// sample's offset assumes the ping's two legs took equally long, so the sample with the lowest
// round trip of the last 16 is the most trustworthy. When a better sample moves the offset back,
// the change is spread out (the clock runs at 90 % speed until it has caught up) so room time never
// runs backwards; a move forward is taken at once. All times in microseconds.
class RoomClock {
 public:
  static constexpr size_t kSamples = 16;
  static constexpr double kSlewFraction = 0.1;

  // A ping sent at localSend (local time) was answered with serverTime and arrived at localReceive.
  void addSample(int64_t localSend, int64_t serverTime, int64_t localReceive);
  // Room time at the given local time. Never less than an earlier answer.
  int64_t roomTime(int64_t localNow);
  bool synchronised() const { return count_ > 0; }
  // The offset the clock is heading for, and the round trip of the sample it comes from.
  int64_t targetOffset() const { return target_; }
  int64_t bestRoundTrip() const { return bestRoundTrip_; }
  int64_t lastRoundTrip() const { return lastRoundTrip_; }
  void reset() { *this = RoomClock{}; }

 private:
  struct Sample {
    int64_t offset = 0;
    int64_t roundTrip = 0;
  };
  std::array<Sample, kSamples> samples_{};
  size_t count_ = 0;
  size_t next_ = 0;
  int64_t target_ = 0;
  int64_t applied_ = 0;
  int64_t bestRoundTrip_ = 0;
  int64_t lastRoundTrip_ = 0;
  int64_t lastLocal_ = 0;
  int64_t lastAnswer_ = INT64_MIN;
};

}  // namespace quelmo::net
