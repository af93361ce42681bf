#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "protocol/result.h"

namespace quelmo::loadtest {

// A quelmo-server started as a child process on a free loopback port, stopped with SIGTERM.
class ServerProcess {
 public:
  ~ServerProcess();
  // Starts the executable (with a settings file unless empty) and waits for it to name its port.
  protocol::Status start(const std::filesystem::path& executable, const std::string& config = {});
  // Sends SIGTERM and waits; true when it exited cleanly.
  bool stop();

  uint16_t port() const { return port_; }
  // CPU seconds (user + system) the process has used so far.
  double cpuSeconds() const;
  // Peak resident memory, in MiB.
  double peakRssMiB() const;

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace quelmo::loadtest
