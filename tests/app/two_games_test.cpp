// Two game processes and one room-service process, as players run them: both join one room, the
// first (the master) answers each join, and the second takes over the master's time of day and day.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_paths.h"

extern char** environ;

namespace {

// A child process whose standard output and error are collected line by line on a thread of its own.
class Child {
 public:
  Child(std::vector<std::string> argv, std::vector<std::string> extraEnv) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = std::move(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] {
      FILE* in = fdopen(fd, "r");
      char buffer[4096];
      while (in && std::fgets(buffer, sizeof buffer, in)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
      }
      if (in) fclose(in);
    });
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      wait();
    }
    if (reader_.joinable()) reader_.join();
  }

  bool started() const { return pid_ > 0; }
  int wait() {
    int status = 0;
    if (pid_ > 0 && !exited_) {
      waitpid(pid_, &status, 0);
      exited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_;
  }
  void stop() {
    if (pid_ > 0 && !exited_) kill(pid_, SIGTERM);
    wait();
    if (reader_.joinable()) reader_.join();
  }
  // Waits (at most `seconds` of wall time) for a line that contains `text`; returns that line.
  std::optional<std::string> awaitLine(const std::string& text, int seconds) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, std::chrono::seconds(seconds), [&] {
      for (const auto& l : lines_) {
        if (l.find(text) != std::string::npos) {
          found = l;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

std::vector<std::string> linesAmong(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    for (const auto& k : known) {
      if (l == k) out.push_back(l);
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// The value of the last "watch" line of `field`.
std::optional<double> lastWatched(const std::vector<std::string>& lines, const std::string& field) {
  std::optional<double> value;
  for (const auto& l : lines) {
    const auto at = l.find(field + "=");
    if (l.rfind("watch t=", 0) == 0 && at != std::string::npos)
      value = std::stod(l.substr(at + field.size() + 1));
  }
  return value;
}

std::vector<std::string> homeOf(const std::filesystem::path& dir) {
  return {"XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_DATA_HOME=" + (dir / "data").string()};
}

TEST(TwoGames, TheSecondJoinsTheFirstsRoomAndTakesItsTimeOfDay) {
  const auto dir = quelmo::testing::freshTestFolder();
  Child server({QUELMO_SERVER_BINARY, "--port", "0"}, {});
  ASSERT_TRUE(server.started());
  const auto listening = server.awaitLine("listening on 127.0.0.1:", 20);
  ASSERT_TRUE(listening) << joined(server.lines());
  const std::string address = "127.0.0.1:" + listening->substr(listening->rfind(':') + 1);

  // The first player's sky is set to 21:30 on the 12th before anyone else arrives.
  const auto script = dir / "evening.json";
  std::ofstream(script) << R"([
    {"at": 0.2, "call": "Nivra[Sky] Controller", "op": "setTimeOfDay", "arg": 21.5},
    {"at": 0.2, "call": "Nivra[Sky] Controller", "op": "setDay", "arg": 12}])";
  const std::string sky = "Nivra[Sky] Controller:SkyController:";
  Child first({QUELMO_GAME_BINARY, "--headless", "--seed", "1", "--scene", "demo scene2", "--server", address,
               "--seconds", "40", "--script", script.string(), "--watch", sky + "timeOfDay"},
              homeOf(dir / "first"));
  ASSERT_TRUE(first.awaitLine("setonclients", 30)) << joined(first.lines());

  Child second({QUELMO_GAME_BINARY, "--headless", "--seed", "2", "--scene", "demo scene2", "--server",
                address, "--seconds", "4", "--watch", sky + "timeOfDay", "--watch", sky + "day"},
               homeOf(dir / "second"));
  EXPECT_EQ(second.wait(), 0) << joined(second.lines());
  ASSERT_TRUE(first.awaitLine("watch t=", 10));
  first.stop();
  server.stop();

  const std::vector<std::string> known = {"Connecting To Vantro Server",
                                          "Joined Lobby",
                                          "Joining to random room has failed!, Creating new room...",
                                          "Joined Room",
                                          "callmasterclient",
                                          "setonclients"};
  const auto firstLines = first.lines(), secondLines = second.lines();
  EXPECT_EQ(
      linesAmong(firstLines, known),
      (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby",
                                "Joining to random room has failed!, Creating new room...", "Joined Room",
                                "callmasterclient", "setonclients", "callmasterclient", "setonclients"}))
      << joined(firstLines);
  EXPECT_EQ(linesAmong(secondLines, known),
            (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby", "Joined Room"}))
      << joined(secondLines);

  // The second peer's own sky starts in the morning; after the join it runs on from the master's
  // evening (the clocks advance a hundredth of an hour a second).
  const auto secondTime = lastWatched(secondLines, sky + "timeOfDay");
  const auto firstTime = lastWatched(firstLines, sky + "timeOfDay");
  ASSERT_TRUE(secondTime && firstTime) << joined(secondLines) << joined(firstLines);
  EXPECT_NEAR(*secondTime, *firstTime, 0.05) << joined(secondLines);
  EXPECT_GE(*secondTime, 21.5);
  EXPECT_EQ(lastWatched(secondLines, sky + "day"), 12.0);
}

}  // namespace
