/*
 * Runs the server as a child process and measures it from outside through /proc. start() forks,
 * then blocks on a pipe from the child's stdout until the first line gives the port. Both
 * measurements use the stored pid, so they belong between a successful start() and stop().
 */
#include "bench/loadtest/server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quelmo::loadtest {

ServerProcess::~ServerProcess() {
  stop();
}

protocol::Status ServerProcess::start(const std::filesystem::path& executable, const std::string& config) {
  int out[2];
  if (pipe(out) != 0) return protocol::Status::failure("loadtest: cannot make a pipe");
  pid_ = fork();
  if (pid_ < 0) return protocol::Status::failure("loadtest: cannot fork");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // The server's own log level, as an operator runs it.
    if (config.empty()) {
      execl(executable.c_str(), executable.c_str(), "--port", "0", static_cast<char*>(nullptr));
    } else {
      execl(executable.c_str(), executable.c_str(), "--port", "0", "--config", config.c_str(),
            static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  // With the parent's write end closed, a child that dies early gives fgets end of file instead of
  // a hang.
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  char line[256] = {};
  const bool got = in != nullptr && std::fgets(line, sizeof line, in) != nullptr;
  if (in != nullptr) std::fclose(in);
  unsigned port = 0;
  if (!got || std::sscanf(line, "listening on %*[^:]:%u", &port) != 1) {
    stop();
    return protocol::Status::failure("loadtest: " + executable.string() + " did not report its port");
  }
  port_ = static_cast<uint16_t>(port);
  return protocol::success();
}

bool ServerProcess::stop() {
  if (pid_ <= 0) return true;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // True needs a normal exit with status 0; a child killed by the signal itself gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double ServerProcess::cpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  // Skips fields 3 to 13, leaving user and system time, fields 14 and 15, in clock ticks: 250
  // ticks at 100 per second are 2.5 seconds.
  for (int i = 3; i < 14; ++i) fields >> skip;
  long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ServerProcess::peakRssMiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

}  // namespace quelmo::loadtest
