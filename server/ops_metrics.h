#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/server.h"

namespace quelmo::server {

// Counts of observations at or below each bound, as a Prometheus histogram keeps them.
class Histogram {
 public:
  explicit Histogram(std::vector<double> bounds) : bounds_(std::move(bounds)), counts_(bounds_.size() + 1, 0) {}
  void add(double value);
  const std::vector<double>& bounds() const { return bounds_; }
  // Per bucket (the last one past every bound), not cumulative.
  const std::vector<uint64_t>& counts() const { return counts_; }
  double sum() const { return sum_; }
  uint64_t count() const { return count_; }

 private:
  std::vector<double> bounds_;
  std::vector<uint64_t> counts_;
  double sum_ = 0;
  uint64_t count_ = 0;
};

// What a node's /status and /metrics show, copied from the loop thread now and then.
struct OpsSnapshot {
  std::string node;
  std::string version;
  std::string redis;  // empty when the node runs alone
  bool directoryReachable = true;
  double uptimeSeconds = 0;
  size_t peers = 0;    // transport connections, handshakes included
  size_t players = 0;  // peers that said hello
  size_t playersOnService = 0;
  std::vector<std::pair<std::string, size_t>> rooms;  // hosted here, with their members
  ServerStats stats;
  uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
  std::map<std::string, uint64_t> refused;  // by reason
  Histogram joinSeconds{{}};
  Histogram loopSeconds{{}};
};

Histogram joinLatencyHistogram();
Histogram loopTimeHistogram();

std::string renderStatusJson(const OpsSnapshot& snapshot);
std::string renderMetrics(const OpsSnapshot& snapshot);

}  // namespace quelmo::server
