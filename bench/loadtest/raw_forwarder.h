#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "protocol/result.h"

namespace quelmo::loadtest {

// The least a relay can do, as a yardstick: one UDP socket on loopback that hands every datagram to the
// other members of its sender's group (the first 4 bytes name the group; a sender joins the group of
// its first datagram), reading and writing in batches with recvmmsg and sendmmsg, on one thread. No
// reliability, ordering, sessions or checks.
class RawForwarder {
 public:
  ~RawForwarder();
  protocol::Status start();
  void stop();
  uint16_t port() const { return port_; }
  // Counts and the thread's CPU seconds (user + system) since start, for a measured stretch.
  uint64_t datagramsIn() const { return in_.load(std::memory_order_relaxed); }
  uint64_t datagramsOut() const { return out_.load(std::memory_order_relaxed); }
  double cpuSeconds() const { return cpuMicros_.load(std::memory_order_relaxed) * 1e-6; }

 private:
  void run();

  int socket_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> in_{0}, out_{0};
  std::atomic<int64_t> cpuMicros_{0};
};

// Players of the yardstick run: each a UDP socket that sends `size`-byte datagrams to the forwarder at
// `perSecond` and counts what comes back, driven by `threads` threads.
class RawClients {
 public:
  RawClients(int groups, int perGroup, int threads, uint16_t forwarderPort);
  ~RawClients();
  protocol::Status start(int perSecond, int size);
  void stop();
  uint64_t received() const { return received_.load(); }

 private:
  int groups_, perGroup_, threads_;
  uint16_t port_;
  std::vector<int> sockets_;
  std::vector<std::thread> workers_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
};

}  // namespace quelmo::loadtest
