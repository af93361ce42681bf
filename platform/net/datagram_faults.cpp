/*
 * Makes the datagrams an ENet host receives suffer loss, delay, reordering and duplication.
 * Settings come from text; attach opens a UDP socket of its own and, unless chained, hooks the
 * host. intercept sees an arriving datagram and drops it, passes it on or holds it in a queue
 * ordered by due time; release sends the due ones to the host's socket, where intercept meets them
 * again, restores the sender and lets them through. Held datagrams move only when release is
 * called, and waitMs tells the owner how long it may sleep before that.
 */
#include "platform/net/datagram_faults.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quelmo::net {

using protocol::Result;

namespace {

constexpr size_t kTagBytes = 8;
// 14 bytes in front of the payload, written by release and read back by intercept; both must keep
// the same layout.
constexpr size_t kHeaderBytes = kTagBytes + 4 + 2;  // tag, sender's address, sender's port
constexpr uint32_t kMaxDelayMs = 10'000;
constexpr int64_t kReorderExtraMicros = 10'000;

std::string percentText(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", fraction * 100);
  return text;
}

// "5%" -> 0.05.
bool parsePercent(std::string_view value, double& out) {
  if (value.empty() || value.back() != '%') return false;
  value.remove_suffix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // The end check refuses leftovers such as "5x%", and the range test is written as a negation so
  // that NaN, which from_chars can read, fails it too.
  if (ec != std::errc() || end != value.data() + value.size() || !(v >= 0 && v <= 100)) return false;
  out = v / 100;
  return true;
}

// "100ms" -> 100.
bool parseMs(std::string_view value, uint32_t& out) {
  if (value.size() < 3 || value.substr(value.size() - 2) != "ms") return false;
  value.remove_suffix(2);
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // An unsigned from_chars takes no minus sign, so "-5ms" fails here as well.
  if (ec != std::errc() || end != value.data() + value.size() || v > kMaxDelayMs) return false;
  out = v;
  return true;
}

}  // namespace

std::string FaultSettings::text() const {
  std::string out;
  auto add = [&](const std::string& item) { out += (out.empty() ? "" : ",") + item; };
  if (loss > 0) add("loss=" + percentText(loss));
  if (delayMs > 0) add("delay=" + std::to_string(delayMs) + "ms");
  if (jitterMs > 0) add("jitter=" + std::to_string(jitterMs) + "ms");
  if (reorder > 0) add("reorder=" + percentText(reorder));
  if (duplicate > 0) add("duplicate=" + percentText(duplicate));
  if (seed != 0) add("seed=" + std::to_string(seed));
  return out.empty() ? "off" : out;
}

Result<FaultSettings> parseFaultSettings(std::string_view text) {
  using R = Result<FaultSettings>;
  FaultSettings s;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // A trailing comma, as in "loss=5%,", would otherwise end the loop unnoticed; an empty item
    // between two commas fails the search for '=' below.
    if (comma != std::string_view::npos && text.empty()) return R::failure("\"\" is not KEY=VALUE");
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      return R::failure("\"" + std::string(item) + "\" is not KEY=VALUE");
    }
    const std::string key(item.substr(0, eq));
    const std::string_view value = item.substr(eq + 1);
    const std::string quoted = key + ": \"" + std::string(value) + "\" ";
    if (key == "loss" || key == "reorder" || key == "duplicate") {
      // A repeated key overwrites the earlier value, so the last one counts.
      double& field = key == "loss" ? s.loss : key == "reorder" ? s.reorder : s.duplicate;
      if (!parsePercent(value, field)) return R::failure(quoted + "is not a percentage from 0% to 100%");
    } else if (key == "delay" || key == "jitter") {
      if (!parseMs(value, key == "delay" ? s.delayMs : s.jitterMs)) {
        return R::failure(quoted + "is not a time from 0ms to " + std::to_string(kMaxDelayMs) + "ms");
      }
    } else if (key == "seed") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), s.seed);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
        return R::failure(quoted + "is not a whole number");
      }
    } else {
      return R::failure("unknown key \"" + key + "\" (known: loss, delay, jitter, reorder, duplicate, seed)");
    }
  }
  // Checked after the loop because the keys may come in any order. It keeps the drawn delay from
  // going below zero: 100ms with 20ms of jitter lies between 80 and 120, while jitter without a
  // delay is refused.
  if (s.jitterMs > s.delayMs) {
    return R::failure("jitter: " + std::to_string(s.jitterMs) + "ms is more than the delay of " +
                      std::to_string(s.delayMs) + "ms");
  }
  return s;
}

Result<FaultSettings> faultSettingsFromEnvironment() {
  const char* text = std::getenv("QUELMO_NET_FAULTS");
  if (text == nullptr) return FaultSettings{};
  auto parsed = parseFaultSettings(text);
  if (!parsed.ok()) return Result<FaultSettings>::failure("QUELMO_NET_FAULTS: " + parsed.error());
  return parsed;
}

// --- the shim ------------------------------------------------------------------------------------

DatagramFaults::DatagramFaults(_ENetHost* host, const FaultSettings& settings)
    : host_(host), settings_(settings) {
  std::random_device device;
  const uint64_t systemSeed = (uint64_t{device()} << 32) ^ device();
  random_.seed(settings.seed != 0 ? settings.seed : systemSeed);
  // The tag tells a returning datagram from anything else that reaches the host from the same address;
  // it is drawn from the system even when the faults are seeded.
  tag_ = (uint64_t{device()} << 32) ^ device();
}

DatagramFaults::~DatagramFaults() {
  // A chained shim never set these two fields and leaves them to the host's owner. Otherwise the
  // host must still exist here.
  if (installed_ && host_ != nullptr) {
    host_->intercept = nullptr;
    host_->compressor.context = nullptr;
  }
  if (socket_ >= 0) ::close(socket_);
}

Result<std::unique_ptr<DatagramFaults>> DatagramFaults::attach(_ENetHost* host, const FaultSettings& settings,
                                                               bool chained) {
  using R = Result<std::unique_ptr<DatagramFaults>>;
  // Owned from the start, so an early return below also closes the socket. The constructor is
  // private, which rules out make_unique.
  std::unique_ptr<DatagramFaults> shim(new DatagramFaults(host, settings));
  ENetAddress own{};
  if (enet_socket_get_address(host->socket, &own) != 0) return R::failure("faults: the host has no address");
  if (own.port == 0) {
    // A client's host is bound by its first send; the datagrams coming back need its port now.
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    if (enet_socket_bind(host->socket, &any) != 0 || enet_socket_get_address(host->socket, &own) != 0) {
      return R::failure("faults: cannot bind the host's socket");
    }
  }
  // A host bound to every address is reached on loopback; one bound to an address, on that address.
  const uint32_t target = own.host == ENET_HOST_ANY ? htonl(INADDR_LOOPBACK) : own.host;
  shim->socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (shim->socket_ < 0) return R::failure("faults: cannot open a UDP socket");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = target;
  local.sin_port = 0;
  socklen_t length = sizeof local;
  // Port 0 lets the system choose; getsockname reads back the choice, by which intercept later
  // knows the shim's own datagrams.
  if (::bind(shim->socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(shim->socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return R::failure("faults: cannot bind a UDP socket beside the host's");
  }
  // Each held datagram goes out once; a full buffer would drop some beyond the faults asked for.
  const int buffer = 4 * 1024 * 1024;
  ::setsockopt(shim->socket_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  // Addresses stay in network order and ports are kept in host order, as in ENetAddress, so
  // intercept can compare them directly.
  shim->socketHost_ = local.sin_addr.s_addr;
  shim->socketPort_ = ntohs(local.sin_port);
  shim->targetHost_ = target;
  shim->targetPort_ = own.port;
  if (!chained) {
    if (host->intercept != nullptr || host->compressor.context != nullptr) {
      return R::failure("faults: the host already has an intercept callback or a compressor");
    }
    // ENet passes its callback nothing but the host; the compressor's context, unused without a
    // compressor (ENet compresses only when compress is set too), carries the shim.
    host->compressor.context = shim.get();
    host->intercept = reinterpret_cast<ENetInterceptCallback>(&DatagramFaults::interceptCallback);
    shim->installed_ = true;
  }
  return R(std::move(shim));
}

int DatagramFaults::interceptCallback(_ENetHost* host, void*) {
  auto* shim = static_cast<DatagramFaults*>(host->compressor.context);
  return shim != nullptr ? shim->intercept() : 0;
}

// Steady time, so a change of the system clock neither frees held datagrams early nor keeps them
// back.
int64_t DatagramFaults::nowMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool DatagramFaults::chance(double p) {
  // A fault that is off uses up no random number, so with a fixed seed the draws depend on which
  // faults are on and on the order of the datagrams.
  return p > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < p;
}

int64_t DatagramFaults::drawDelayMicros() {
  int64_t micros = int64_t{settings_.delayMs} * 1000;
  if (settings_.jitterMs > 0) {
    const int64_t j = int64_t{settings_.jitterMs} * 1000;
    micros += std::uniform_int_distribution<int64_t>(-j, j)(random_);
  }
  if (chance(settings_.reorder)) {
    ++counters_.reordered;
    // With 100ms delay and 20ms jitter the extra is 2 x 20 + 10 = 50ms: the datagram waits 130 to
    // 170ms, against at most 120 for an ordinary one, so those arriving less than 10ms after it
    // overtake it even in the worst draw.
    micros += 2 * int64_t{settings_.jitterMs} * 1000 + kReorderExtraMicros;
  }
  return std::max<int64_t>(0, micros);
}

int DatagramFaults::intercept() {
  ENetHost* h = host_;
  if (h->receivedAddress.host == socketHost_ && h->receivedAddress.port == socketPort_) {
    // One of ours coming back: the transport takes it as from its first sender.
    uint64_t tag = 0;
    // Too short for the header, or below with another tag: dropped, since it has the shim's
    // address without being one of its own.
    if (h->receivedDataLength < kHeaderBytes) return 1;
    std::memcpy(&tag, h->receivedData, kTagBytes);
    if (tag != tag_) return 1;
    std::memcpy(&h->receivedAddress.host, h->receivedData + kTagBytes, 4);
    std::memcpy(&h->receivedAddress.port, h->receivedData + kTagBytes + 4, 2);
    // Steps over the header, leaving the transport the sender and bytes as first received. The
    // return below skips the fault draws, which this datagram went through on its first arrival.
    h->receivedData += kHeaderBytes;
    h->receivedDataLength -= kHeaderBytes;
    ++counters_.delivered;
    return 0;
  }
  ++counters_.seen;
  if (chance(settings_.loss)) {
    ++counters_.dropped;
    return 1;
  }
  // Too long to come back behind the header in one of the transport's buffers: goes on unfaulted.
  if (h->receivedDataLength + kHeaderBytes > ENET_PROTOCOL_MAXIMUM_MTU) return 0;
  const int copies = chance(settings_.duplicate) ? 2 : 1;
  counters_.duplicated += static_cast<uint64_t>(copies - 1);
  const int64_t now = nowMicros();
  bool passNow = false;
  for (int i = 0; i < copies; ++i) {
    const int64_t delay = drawDelayMicros();
    // The callback can let through only the one datagram in the buffer, so a second copy with no
    // delay is still queued and goes out at the next release.
    if (delay == 0 && i == 0) {
      passNow = true;  // the original goes on at once
      continue;
    }
    held_.push(Held{now + delay, order_++, h->receivedAddress.host, h->receivedAddress.port,
                    std::vector<uint8_t>(h->receivedData, h->receivedData + h->receivedDataLength)});
  }
  if (!passNow) return 1;
  ++counters_.delivered;
  return 0;
}

void DatagramFaults::release() {
  if (held_.empty()) return;
  // Read once: what falls due during the loop waits for the next call.
  const int64_t now = nowMicros();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = targetHost_;
  to.sin_port = htons(targetPort_);
  uint8_t buffer[ENET_PROTOCOL_MAXIMUM_MTU];
  while (!held_.empty() && held_.top().dueMicros <= now) {
    // Refers into the queue, so the pop must come after the send. The payload fits the buffer
    // because intercept lets longer ones pass unheld.
    const Held& d = held_.top();
    std::memcpy(buffer, &tag_, kTagBytes);
    std::memcpy(buffer + kTagBytes, &d.host, 4);
    std::memcpy(buffer + kTagBytes + 4, &d.port, 2);
    std::memcpy(buffer + kHeaderBytes, d.bytes.data(), d.bytes.size());
    (void)::sendto(socket_, buffer, kHeaderBytes + d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to);
    held_.pop();
  }
}

uint32_t DatagramFaults::waitMs(uint32_t limit) const {
  if (held_.empty()) return limit;
  const int64_t until = held_.top().dueMicros - nowMicros();
  if (until <= 0) return 0;
  // Rounded up, as 1500 microseconds become 2ms; rounding down would wake the owner before the
  // datagram is due.
  return static_cast<uint32_t>(std::min<int64_t>(limit, (until + 999) / 1000));
}

}  // namespace quelmo::net
