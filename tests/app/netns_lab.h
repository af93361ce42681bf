#pragma once

// Test hosts in network namespaces that the test makes itself: a "network" namespace holding a bridge,
// and one namespace a host with a veth link to it (10.213.0.N/24, N from 1). A host's link may pass a
// wirefilter (vde2) that delays both ways, since this kernel has no netem; nftables drops datagrams
// at random or all of them (a partition). Everything goes with the lab: the wirefilters and switches it
// started, by their process ids, then the namespaces.

#include <string>
#include <vector>

namespace quelmo::testing {

class NetnsLab {
 public:
  struct Host {
    int delayMs = 0;  // each way, through a wirefilter; 0: straight onto the bridge
    int jitterMs = 0;
  };
  // Why the lab cannot be built on this machine (not root, namespaces refused, a tool missing), or
  // empty when it can. `needsRoot` is set when the reason is only that the test does not run as root.
  static std::string unavailable(bool& needsRoot);

  explicit NetnsLab(const std::vector<Host>& hosts);
  ~NetnsLab();
  NetnsLab(const NetnsLab&) = delete;
  NetnsLab& operator=(const NetnsLab&) = delete;

  // Whether every step worked; what went wrong otherwise.
  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // Host i (from 0): its namespace and its address.
  std::string ns(size_t host) const;
  std::string address(size_t host) const;

  // nftables in the host's namespace: drop `percent` of the UDP datagrams it receives (0: none).
  bool dropIncoming(size_t host, int percent);
  // Cut the host off (every UDP datagram in or out dropped), or join it again.
  bool partition(size_t host, bool cut);

  // While one of these lives, sockets this thread opens belong to the host's namespace.
  class Inside {
   public:
    Inside(const NetnsLab& lab, size_t host);
    ~Inside();
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    bool entered() const { return entered_; }

   private:
    int saved_ = -1;
    bool entered_ = false;
  };

 private:
  bool sh(const std::string& command);
  bool nft(size_t host, const std::string& rules);

  std::string prefix_;
  std::string dir_;
  size_t hosts_ = 0;
  std::string problem_;
  std::vector<int> processGroups_;  // of the wirefilters
  std::vector<std::string> pidFiles_;  // of the switches
};

}  // namespace quelmo::testing
