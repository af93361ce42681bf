#include "bench/loadtest/bot_driver.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quelmo::loadtest {

namespace {

constexpr int kEventsPerWait = 256;
constexpr int64_t kLongestWaitMicros = 20'000;

}  // namespace

BotDriver::BotDriver(std::vector<DrivenBot*> bots, int64_t arrivalMicros)
    : bots_(std::move(bots)),
      arrivalMicros_(arrivalMicros),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      registered_(bots_.size(), -1),
      wakeAt_(bots_.size(), INT64_MAX) {}

BotDriver::~BotDriver() {
  if (epoll_ >= 0) close(epoll_);
}

void BotDriver::step(uint32_t bot, int64_t now) {
  DrivenBot& b = *bots_[bot];
  b.step(now, latencies_);
  // A join sent on to another node remakes the socket, maybe under the same number (the closed one has
  // left the epoll set by itself): until the bot is in its room, watch whatever socket it has now.
  const int fd = b.socket();
  if (fd >= 0 && (fd != registered_[bot] || !b.settled())) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u32 = bot;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0 || errno == EEXIST) registered_[bot] = fd;
  }
  const int64_t wake = b.nextWake(now);
  if (wake != wakeAt_[bot]) {
    wakeAt_[bot] = wake;
    wakes_.push({wake, bot});
  }
}

void BotDriver::run(const std::atomic<bool>& stop, std::atomic<int>& connectFailures) {
  epoll_event events[kEventsPerWait];
  size_t connected = 0;
  int64_t nextArrival = steadyMicros();
  while (!stop.load(std::memory_order_relaxed)) {
    int64_t now = steadyMicros();
    while (connected < bots_.size() && now >= nextArrival) {
      const auto bot = static_cast<uint32_t>(connected++);
      if (bots_[bot]->connect().ok()) {
        step(bot, now);
      } else {
        connectFailures.fetch_add(1);
      }
      nextArrival += arrivalMicros_;
    }
    int64_t until = now + kLongestWaitMicros;
    if (!wakes_.empty()) until = std::min(until, wakes_.top().at);
    if (connected < bots_.size()) until = std::min(until, nextArrival);
    // Rounded up: a wake is never early, at most a millisecond late.
    const int timeoutMs = static_cast<int>(std::max<int64_t>(0, (until - now + 999) / 1000));
    const int ready = epoll_wait(epoll_, events, kEventsPerWait, timeoutMs);
    now = steadyMicros();
    for (int i = 0; i < ready; ++i) step(events[i].data.u32, now);
    while (!wakes_.empty() && wakes_.top().at <= now) {
      const Wake wake = wakes_.top();
      wakes_.pop();
      if (wake.at == wakeAt_[wake.bot]) step(wake.bot, now);
    }
  }
}

}  // namespace quelmo::loadtest
