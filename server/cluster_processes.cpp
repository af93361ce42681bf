/*
 * Starts child processes, follows their standard output through a pipe and reaps them.
 * RedisProcess and NodeProcess both wrap a ChildProcess and differ in how they detect readiness:
 * the first polls with PING, the second reads the ports the node prints. pid_ is positive while a
 * child is held and goes back to -1 once it is reaped, which keeps later calls from signalling a
 * reused process id. Success from ChildProcess::start() means the fork worked, not that the
 * program ran.
 */
#include "server/cluster_processes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace quelmo::server {

ChildProcess::~ChildProcess() {
  stop();
}

protocol::Status ChildProcess::start(const std::vector<std::string>& args, const std::filesystem::path& errorFile) {
  if (args.empty()) return protocol::Status::failure("process: nothing to run");
  int out[2];
  if (pipe(out) != 0) return protocol::Status::failure("process: cannot make a pipe");
  std::vector<char*> argv;
  // These pointers borrow from args. The array and the error path are built before the fork,
  // leaving the child little to do but redirect and exec.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string errorPath = errorFile.string();
  pid_ = fork();
  if (pid_ < 0) return protocol::Status::failure("process: cannot fork");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (!errorPath.empty()) {
      const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
    }
    execvp(argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent. A failed exec
    // therefore shows up as end of output in readLine() and as 127 from wait().
    _exit(127);
  }
  // While the parent held this write end, readLine() would never see the end of the output, even
  // after the child had exited.
  close(out[1]);
  out_ = fdopen(out[0], "r");
  return protocol::success();
}

bool ChildProcess::readLine(std::string& line) {
  if (out_ == nullptr) return false;
  char buffer[512] = {};
  // Blocks until a line or the end of output arrives. A line over 511 characters is handed out in
  // pieces across calls.
  if (std::fgets(buffer, sizeof buffer, out_) == nullptr) return false;
  line = buffer;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

bool ChildProcess::stop() {
  if (out_ != nullptr) {
    std::fclose(out_);
    out_ = nullptr;
  }
  // With no child to stop this counts as success, so a repeated stop() or the destructor after one
  // does nothing.
  if (pid_ <= 0) return true;
  kill(pid_, SIGCONT);  // a stopped process could not act on the SIGTERM
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Closes the output before waiting, so read whatever is needed first. Returns -1 with no child;
// one ended by SIGKILL (9) gives 137.
int ChildProcess::wait() {
  if (out_ != nullptr) {
    std::fclose(out_);
    out_ = nullptr;
  }
  if (pid_ <= 0) return -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ChildProcess::signal(int number) {
  if (pid_ <= 0) return;
  kill(pid_, number);
  // The pipe stays open here, so output written before the kill can still be read until stop() or
  // wait() closes it.
  if (number == SIGKILL) {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

double ChildProcess::cpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.empty()) return 0;
  // Fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  // The text now starts at field 3, so this skips 3 to 13 and leaves 14 and 15, user and system
  // time in clock ticks. At 100 ticks a second, 250 + 50 gives 3.0.
  for (int i = 3; i < 14; ++i) fields >> skip;
  long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ChildProcess::peakRssMiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
    // Drops the rest of the line so that its values are not read as keys.
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

uint16_t freeLoopbackTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  // The port is still zero from the initialiser, so bind lets the kernel choose one and
  // getsockname reads it back. A result of 0 means failure.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

namespace {

bool answersPing(uint16_t port) {
  timeval timeout{0, 200'000};
  redisContext* c = redisConnectWithTimeout("127.0.0.1", port, timeout);
  bool ok = false;
  if (c != nullptr && c->err == 0) {
    auto* reply = static_cast<redisReply*>(redisCommand(c, "PING"));
    // PONG arrives as a status reply; an error reply does not count as ready.
    ok = reply != nullptr && reply->type == REDIS_REPLY_STATUS;
    if (reply != nullptr) freeReplyObject(reply);
  }
  if (c != nullptr) redisFree(c);
  return ok;
}

}  // namespace

protocol::Status RedisProcess::start(uint16_t port) {
  // A port found free may be taken before redis-server binds it: then another is tried.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = port != 0 ? port : freeLoopbackTcpPort();
    auto started = process_.start({"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1",
                                   "--save", "", "--appendonly", "no", "--dir", "/tmp", "--loglevel", "warning",
                                   "--protected-mode", "yes"});
    if (!started.ok()) return started;
    // Up to 100 pings with 20 ms pauses, so about two seconds plus the time the pings take.
    for (int i = 0; i < 100; ++i) {
      if (answersPing(port_)) return protocol::success();
      int status = 0;
      if (waitpid(process_.pid(), &status, WNOHANG) == process_.pid()) break;  // it could not start
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    process_.stop();
    // A port named by the caller is not swapped for another, so it gets one attempt.
    if (port != 0) break;
  }
  return protocol::Status::failure("redis: redis-server did not start on 127.0.0.1:" + std::to_string(port_));
}

protocol::Status NodeProcess::start(const std::filesystem::path& executable, const std::vector<std::string>& args,
                                    const std::filesystem::path& logFile) {
  std::vector<std::string> all = {executable.string(), "--port", "0"};
  all.insert(all.end(), args.begin(), args.end());
  if (auto started = process_.start(all, logFile); !started.ok()) return started;
  std::string line;
  unsigned port = 0;
  if (!process_.readLine(line) || std::sscanf(line.c_str(), "listening on %*[^:]:%u", &port) != 1) {
    process_.stop();
    return protocol::Status::failure("node: " + executable.string() + " did not report its port");
  }
  port_ = static_cast<uint16_t>(port);
  // The second line is awaited only if "--http-port" is an argument of its own; it must follow the
  // first, as the lines are read in order.
  if (std::find(args.begin(), args.end(), "--http-port") != args.end()) {
    if (!process_.readLine(line) || std::sscanf(line.c_str(), "http on %*[^:]:%u", &port) != 1) {
      process_.stop();
      return protocol::Status::failure("node: " + executable.string() + " did not report its HTTP port");
    }
    httpPort_ = static_cast<uint16_t>(port);
  }
  return protocol::success();
}

}  // namespace quelmo::server
