#include "world/web_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace quelmo::world {

namespace {
bool startsWithCaseless(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}
}  // namespace

std::string checkWebAddress(std::string_view url) {
  if (url.empty()) return "the web address is empty";
  size_t rest = 0;
  if (startsWithCaseless(url, "https://")) {
    rest = 8;
  } else if (startsWithCaseless(url, "http://")) {
    rest = 7;
  } else {
    return "web address '" + std::string(url) + "' is not an http or https address";
  }
  if (url.size() == rest || url[rest] == '/') return "web address '" + std::string(url) + "' names no host";
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) {
      return "web address '" + std::string(url) + "' holds a blank or control character";
    }
  }
  return {};
}

bool openWebAddress(const std::string& url, std::string& error, const std::string& program) {
  error = checkWebAddress(url);
  if (!error.empty()) return false;
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that a terminal's interrupt meant for the game does not reach the browser.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    error = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  // A program that cannot be started is reported by posix_spawnp itself. The opener may stay until the
  // browser it started ends (on a desktop without a browser already running it runs one in the
  // foreground), so it is reaped on a thread of its own and the frame loop never waits for it.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace quelmo::world
