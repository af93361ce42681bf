#pragma once

#include <atomic>
#include <cstdint>
#include <queue>
#include <vector>

#include "bench/loadtest/load_bot.h"

namespace quelmo::loadtest {

// Drives a share of the bots on one thread without visiting the idle ones: it waits (epoll) until one
// of their sockets turns readable or the earliest of their own wakes (stream tick, call, resends) is
// due, and steps just those bots. New bots connect one every `arrivalMicros`, so they do not burst.
class BotDriver {
 public:
  // With `arrivalMicros` 0 every bot starts connecting at once.
  BotDriver(std::vector<DrivenBot*> bots, int64_t arrivalMicros);
  ~BotDriver();
  BotDriver(const BotDriver&) = delete;
  BotDriver& operator=(const BotDriver&) = delete;

  // False when it could not make its epoll instance (out of file descriptors).
  bool ok() const { return epoll_ >= 0; }
  // Runs until `stop` is set. Bots that cannot start connecting are counted in `connectFailures`.
  void run(const std::atomic<bool>& stop, std::atomic<int>& connectFailures);
  // The latencies of the calls its bots received, in the order they arrived.
  const std::vector<LatencySample>& latencies() const { return latencies_; }

 private:
  struct Wake {
    int64_t at;
    uint32_t bot;
    bool operator>(const Wake& o) const { return at > o.at; }
  };
  void step(uint32_t bot, int64_t now);

  std::vector<DrivenBot*> bots_;
  int64_t arrivalMicros_;
  int epoll_ = -1;
  std::vector<int> registered_;    // socket each bot is watched by, -1 for none
  std::vector<int64_t> wakeAt_;    // its pending wake; older entries in wakes_ are stale
  std::priority_queue<Wake, std::vector<Wake>, std::greater<>> wakes_;
  std::vector<LatencySample> latencies_;
};

}  // namespace quelmo::loadtest
