#pragma once

// A child process whose standard output and error are collected line by line on a thread of its own,
// for tests that run the real executables.

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quelmo::testing {

class ChildProcess {
 public:
  // argv[0] is the executable's path; extraEnv ("NAME=value") goes before the test's own environment.
  ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv);
  // Ends it with SIGTERM if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the end; the exit code, or 128 + the signal.
  int wait();
  // SIGTERM, then wait.
  void stop();
  // Sends `signal` and waits for the end.
  int kill(int signal);
  // Waits (at most `seconds` of wall time) for a line that contains `text`; returns that line.
  std::optional<std::string> awaitLine(const std::string& text, int seconds);
  std::vector<std::string> lines();
  std::string output();  // every line so far, each ending in a newline

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// The lines as one text, for failure messages.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// The environment that gives a game process its own configuration and data folders under `dir`.
inline std::vector<std::string> homeOf(const std::filesystem::path& dir) {
  return {"XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_DATA_HOME=" + (dir / "data").string()};
}

}  // namespace quelmo::testing
