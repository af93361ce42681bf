#pragma once

// A lossy link inside the process: the datagrams an ENet host receives are dropped, delayed (with
// jitter), held back so later ones overtake them, or duplicated, before the transport sees them. It
// sits on the receiving side of each end, so a client and a server that both run it fault both
// directions of their link; each end's settings fault what that end hears.
//
// Off unless set: a client reads QUELMO_NET_FAULTS (or ConnectSettings::faults), quelmo-server takes
// --faults. The text form is a comma-separated list of keys, each optional:
//
//   loss=5%,delay=100ms,jitter=20ms,reorder=1%,duplicate=1%,seed=7
//
// loss, reorder and duplicate are chances per datagram (0..100 %); each datagram waits delay plus a
// uniform draw in [-jitter, +jitter] (jitter at most the delay, delay at most 10 s); a reordered one
// waits a further 2 x jitter + 10 ms; seed makes the draws repeat (0 or absent: from the system).
//
// How: the host's intercept callback takes each datagram off the transport and keeps it; when its time
// comes it is sent again, behind a tag and its original sender, from a loopback socket of this shim
// to the host's own socket, and the callback hands it to the transport as coming from that sender.
// Nothing is installed while the settings are all zero: no callback, no socket, no cost.

#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/result.h"

struct _ENetHost;

namespace quelmo::net {

struct FaultSettings {
  double loss = 0;  // 0..1
  uint32_t delayMs = 0;
  uint32_t jitterMs = 0;
  double reorder = 0;    // 0..1
  double duplicate = 0;  // 0..1
  uint64_t seed = 0;

  bool active() const { return loss > 0 || delayMs > 0 || reorder > 0 || duplicate > 0; }
  // The text form above, with the keys that are set ("off" when none is).
  std::string text() const;
  friend bool operator==(const FaultSettings&, const FaultSettings&) = default;
};

// Reads the text form; an error names the key and what is wrong with it. An empty text is all off.
protocol::Result<FaultSettings> parseFaultSettings(std::string_view text);

// QUELMO_NET_FAULTS, if set: its settings, or an error that names the variable.
protocol::Result<FaultSettings> faultSettingsFromEnvironment();

struct FaultCounters {
  uint64_t seen = 0;  // datagrams from the network
  uint64_t dropped = 0;
  uint64_t duplicated = 0;
  uint64_t reordered = 0;
  uint64_t delivered = 0;  // handed to the transport, duplicates included
};

class DatagramFaults {
 public:
  // Opens the loopback socket towards `host` and installs the intercept callback on it. `host` must
  // outlive this shim, or the shim be destroyed first; no other intercept may be installed (the server,
  // which has its own, calls intercept() from it instead: see chained()).
  static protocol::Result<std::unique_ptr<DatagramFaults>> attach(_ENetHost* host, const FaultSettings& settings,
                                                                  bool chained = false);
  ~DatagramFaults();
  DatagramFaults(const DatagramFaults&) = delete;
  DatagramFaults& operator=(const DatagramFaults&) = delete;

  // Sends on the datagrams whose time has come. Call it before each service of the host.
  void release();
  // Milliseconds until the next datagram is due (at most `limit`), for the host's service wait.
  uint32_t waitMs(uint32_t limit) const;

  // For a host's own intercept callback: 1 when the shim took the datagram (drop it), 0 to go on with
  // it (it may have been a returning one: the host's received address and data then are its own).
  int intercept();

  const FaultSettings& settings() const { return settings_; }
  const FaultCounters& counters() const { return counters_; }

 private:
  struct Held {
    int64_t dueMicros;
    uint64_t order;  // keeps equal times in arrival order
    uint32_t host;
    uint16_t port;
    std::vector<uint8_t> bytes;
    bool operator>(const Held& o) const { return dueMicros != o.dueMicros ? dueMicros > o.dueMicros : order > o.order; }
  };

  DatagramFaults(_ENetHost* host, const FaultSettings& settings);
  static int interceptCallback(_ENetHost* host, void* event);
  int64_t nowMicros() const;
  int64_t drawDelayMicros();
  bool chance(double p);

  _ENetHost* host_;
  FaultSettings settings_;
  std::mt19937_64 random_;
  int socket_ = -1;
  uint32_t socketHost_ = 0;  // where the returning datagrams come from (network order), and the port
  uint16_t socketPort_ = 0;
  uint32_t targetHost_ = 0;  // the host's own socket, as reached from the shim's
  uint16_t targetPort_ = 0;
  uint64_t tag_ = 0;
  uint64_t order_ = 0;
  bool installed_ = false;
  std::priority_queue<Held, std::vector<Held>, std::greater<>> held_;
  FaultCounters counters_;
};

}  // namespace quelmo::net
