#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "protocol/result.h"

// Child processes of a multi-node room service on loopback, for tests and benchmarks: a redis-server
// of its own and quelmo-server nodes.
namespace quelmo::server {

// A child process with its standard output read line by line; stopped with SIGTERM when destroyed.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Runs `args` (args[0] is the executable). Standard error goes to `errorFile` (appended to), or is
  // kept unless empty.
  protocol::Status start(const std::vector<std::string>& args, const std::filesystem::path& errorFile = {});
  // The next line of its standard output (without the line break), or nullopt at its end.
  bool readLine(std::string& line);
  // SIGTERM and wait; true when it exited with status 0.
  bool stop();
  // Waits for it to end by itself; its exit status, or 128 + the signal that ended it.
  int wait();
  // Signals it (SIGKILL, SIGSTOP, SIGCONT, ...); after SIGKILL the process is also reaped.
  void signal(int number);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // CPU seconds (user + system) it has used so far, and its peak resident memory in MiB.
  double cpuSeconds() const;
  double peakRssMiB() const;

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

// A redis-server on a free loopback port, keeping nothing on disk.
class RedisProcess {
 public:
  // Starts redis-server from PATH; `port` 0 picks a free one. Waits until it answers PING.
  protocol::Status start(uint16_t port = 0);
  void stop() { process_.stop(); }
  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
  uint16_t port_ = 0;
};

// A quelmo-server started with `--port 0` and the given arguments; it names its ports on standard
// output ("listening on HOST:PORT", then "http on HOST:PORT" with an HTTP port).
class NodeProcess {
 public:
  protocol::Status start(const std::filesystem::path& executable, const std::vector<std::string>& args,
                         const std::filesystem::path& logFile = {});
  bool stop() { return process_.stop(); }
  uint16_t port() const { return port_; }
  uint16_t httpPort() const { return httpPort_; }
  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
  uint16_t port_ = 0;
  uint16_t httpPort_ = 0;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t freeLoopbackTcpPort();

}  // namespace quelmo::server
