/*
 * Builds a small test network from Linux network namespaces by running shell commands. Each host
 * gets its own namespace, joined by a veth pair to a bridge in a shared one, either directly or
 * through a delaying wirefilter. Setup and later rule changes go through sh(), which keeps the
 * failing command's output in problem_ and does nothing once ok() is false. Loss and partitions
 * are nftables rules inside a host's namespace, and Inside moves the calling thread there so that
 * its sockets belong to that host.
 */
#include "tests/app/netns_lab.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>


namespace quelmo::testing {

namespace {

bool onPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// 0 stands for a file that is missing, still empty or not a number, so callers act only on results
// above 0.
int readNumber(const std::string& file) {
  std::ifstream in(file);
  int n = 0;
  return (in >> n) ? n : 0;
}

}  // namespace

// needsRoot is true only when the user is not root, which lets a caller skip in that case and fail
// on the other reasons.
std::string NetnsLab::unavailable(bool& needsRoot) {
  needsRoot = false;
  if (geteuid() != 0) {
    needsRoot = true;
    return "network namespaces need root (CAP_NET_ADMIN); CI runs as root";
  }
  for (const char* tool : {"ip", "nft", "vde_switch", "wirefilter"}) {
    if (!onPath(tool)) return std::string(tool) + " is not installed: scripts/setup installs it";
  }
  // Being root is not enough everywhere, so a namespace is really made and deleted. The process id
  // in its name keeps concurrent runs apart.
  const std::string probe = "qfprobe" + std::to_string(getpid());
  if (std::system(("ip netns add " + probe + " >/dev/null 2>&1").c_str()) != 0) {
    return "\"ip netns add\" failed: this machine does not let root make network namespaces";
  }
  (void)std::system(("ip netns del " + probe + " >/dev/null 2>&1").c_str());
  return "";
}

NetnsLab::NetnsLab(const std::vector<Host>& hosts) : hosts_(hosts.size()) {
  prefix_ = "qf" + std::to_string(getpid());
  // The switches' control sockets live here: a socket's path has at most 107 bytes, so not under the
  // test's own (deep) folder.
  char dir[] = "/tmp/qfXXXXXX";
  if (::mkdtemp(dir) == nullptr) {
    problem_ = "cannot make a folder under /tmp";
    return;
  }
  dir_ = dir;
  const std::string net = prefix_ + "-net";
  sh("ip netns add " + net) && sh("ip -n " + net + " link set lo up") &&
      sh("ip -n " + net + " link add br0 type bridge") && sh("ip -n " + net + " link set br0 up");
  for (size_t i = 0; i < hosts.size() && ok(); ++i) {
    const std::string h = ns(i), n = std::to_string(i + 1), link = "eth-h" + n;
    sh("ip netns add " + h) && sh("ip -n " + h + " link set lo up") &&
        sh("ip -n " + net + " link add " + link + " type veth peer name eth0 netns " + h) &&
        sh("ip -n " + h + " addr add " + address(i) + "/24 dev eth0") && sh("ip -n " + h + " link set eth0 up") &&
        sh("ip netns exec " + h + " nft add table inet qf") &&
        sh("ip netns exec " + h + " nft 'add chain inet qf input { type filter hook input priority 0; }'") &&
        sh("ip netns exec " + h + " nft 'add chain inet qf output { type filter hook output priority 0; }'");
    if (!ok()) break;
    if (hosts[i].delayMs <= 0) {
      sh("ip -n " + net + " link set " + link + " master br0 up");
      continue;
    }
    // The link's own bridge holds tap A, where a hub switch sits; the wirefilter carries its traffic
    // (delayed both ways) to tap B on the network's bridge.
    const std::string bridge = "br-h" + n, a = "tapa" + n, b = "tapb" + n, sock = dir_ + "/switch" + n;
    const std::string group = dir_ + "/wirefilter" + n + ".pgid", log = dir_ + "/vde" + n + ".log";
    sh("ip -n " + net + " link add " + bridge + " type bridge") && sh("ip -n " + net + " link set " + bridge + " up") &&
        sh("ip -n " + net + " tuntap add " + a + " mode tap") && sh("ip -n " + net + " tuntap add " + b + " mode tap") &&
        sh("ip -n " + net + " link set " + link + " master " + bridge + " up") &&
        sh("ip -n " + net + " link set " + a + " master " + bridge + " up") &&
        sh("ip -n " + net + " link set " + b + " master br0 up") &&
        sh("ip netns exec " + net + " vde_switch --daemon --hub --tap " + a + " --sock " + sock + " --pidfile " +
           sock + ".pid </dev/null >" + log + " 2>&1");
    if (!ok()) break;
    pidFiles_.push_back(sock + ".pid");
    const std::string delay = std::to_string(hosts[i].delayMs) + "+" + std::to_string(hosts[i].jitterMs);
    // setsid makes the inner shell a group leader, so the $$ it writes is also the group id that
    // the destructor kills. The sleep holds wirefilter's input open. A host of {100, 20} gives the
    // delay "100+20".
    if (!sh("ip netns exec " + net + " setsid -f sh -c 'echo $$ > " + group + "; sleep infinity | wirefilter -v " +
            sock + ":tap://" + b + " -d " + delay + "' </dev/null >>" + log + " 2>&1")) {
      break;
    }
    // setsid -f returns before the shell has written its id, so this polls for up to about a
    // second (100 × 10 ms).
    for (int tries = 0; tries < 100 && readNumber(group) == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (const int g = readNumber(group); g > 0) {
      processGroups_.push_back(g);
    } else {
      problem_ = "the wirefilter of host " + n + " did not start (see " + log + ")";
    }
  }
  // The wirefilters plug into their switches as they start.
  if (!processGroups_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

NetnsLab::~NetnsLab() {
  // Processes go before the namespaces, which would live on while one still ran inside. The
  // negative id reaches the shell, sleep and wirefilter together. The pid files must be read
  // before dir_ is removed.
  for (int g : processGroups_) ::kill(-g, SIGKILL);
  for (const std::string& f : pidFiles_) {
    if (const int pid = readNumber(f); pid > 0) ::kill(pid, SIGKILL);
  }
  // Covers every requested host, even after a setup that stopped early; errors for those never
  // made are ignored.
  for (size_t i = 0; i < hosts_; ++i) (void)std::system(("ip netns del " + ns(i) + " 2>/dev/null").c_str());
  (void)std::system(("ip netns del " + prefix_ + "-net 2>/dev/null").c_str());
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string NetnsLab::ns(size_t host) const {
  return prefix_ + "-h" + std::to_string(host + 1);
}

std::string NetnsLab::address(size_t host) const {
  return "10.213.0." + std::to_string(host + 1);
}

bool NetnsLab::sh(const std::string& command) {
  if (!ok()) return false;
  const std::string log = dir_ + "/last-command.log";
  if (std::system((command + " >" + log + " 2>&1").c_str()) == 0) return true;
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  problem_ = "\"" + command + "\" failed: " + text;
  return false;
}

// The single quotes keep braces, semicolons and < from the shell, so rules must not contain a
// single quote.
bool NetnsLab::nft(size_t host, const std::string& rules) {
  return sh("ip netns exec " + ns(host) + " nft '" + rules + "'");
}

// Flushing first makes a new percentage replace the old one. With 5, numgen's 0 to 99 falls below
// 5 for five values in a hundred; 0 or less leaves no loss.
bool NetnsLab::dropIncoming(size_t host, int percent) {
  if (!nft(host, "flush chain inet qf input")) return false;
  return percent <= 0 ||
         nft(host, "add rule inet qf input meta l4proto udp numgen random mod 100 < " + std::to_string(percent) + " drop");
}

// The flush also removes the dropIncoming() rule, so after healing a caller must set the loss
// again.
bool NetnsLab::partition(size_t host, bool cut) {
  if (!nft(host, "flush chain inet qf input") || !nft(host, "flush chain inet qf output")) return false;
  return !cut || (nft(host, "add rule inet qf input meta l4proto udp drop") &&
                  nft(host, "add rule inet qf output meta l4proto udp drop"));
}

// A namespace belongs to a thread, so this must be destroyed on the thread that made it. Sockets
// opened meanwhile stay in the host's namespace afterwards.
NetnsLab::Inside::Inside(const NetnsLab& lab, size_t host) {
  saved_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = ::open(("/run/netns/" + lab.ns(host)).c_str(), O_RDONLY | O_CLOEXEC);
  // Without a saved way back the thread does not switch at all.
  entered_ = saved_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) ::close(target);
}

NetnsLab::Inside::~Inside() {
  if (entered_) (void)::setns(saved_, CLONE_NEWNET);
  if (saved_ >= 0) ::close(saved_);
}

}  // namespace quelmo::testing
