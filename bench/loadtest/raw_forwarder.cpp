/*
 * Relays UDP datagrams between the members of a group over loopback and generates the paced
 * traffic that loads the relay. The forwarder has to start first, since the clients connect to the
 * port it was given. A client thread stamps a group number into each datagram, the relay thread
 * fans the bytes out to the sender's group, and the client threads count what returns. Both stop()
 * methods join their threads before closing a socket those threads use.
 */
#include "bench/loadtest/raw_forwarder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "bench/loadtest/load_bot.h"

namespace quelmo::loadtest {

namespace {

constexpr int kBatch = 64;
constexpr size_t kMaxDatagram = 1500;

// Measures the calling thread only, so both readings of a difference must come from the relay
// thread.
int64_t threadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

uint64_t addressKey(const sockaddr_in& a) {
  return (uint64_t{a.sin_addr.s_addr} << 16) | a.sin_port;
}

}  // namespace

RawForwarder::~RawForwarder() {
  stop();
}

protocol::Status RawForwarder::start() {
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  if (socket_ < 0) return protocol::Status::failure("forwarder: cannot open a UDP socket");
  const int buffer = 8 * 1024 * 1024;
  setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0, so the kernel picks a free one; getsockname then writes it into
  // address.
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return protocol::Status::failure("forwarder: cannot bind a loopback port");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { run(); });
  return protocol::success();
}

void RawForwarder::stop() {
  // An idle relay thread sees the flag within one poll timeout, and must be gone before its
  // descriptor is closed. The flag isn't cleared again, so a stopped forwarder cannot be
  // restarted.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

void RawForwarder::run() {
  const int64_t cpuStart = threadCpuMicros();
  std::unordered_map<uint64_t, uint32_t> groupOf;
  std::unordered_map<uint32_t, std::vector<sockaddr_in>> members;
  std::vector<uint8_t> buffers(kBatch * kMaxDatagram);
  mmsghdr in[kBatch]{};
  iovec inVectors[kBatch]{};
  sockaddr_in from[kBatch]{};
  std::vector<mmsghdr> out;
  std::vector<iovec> outVectors;
  std::vector<sockaddr_in> outAddresses;
  out.reserve(kBatch * 16);
  outVectors.reserve(kBatch * 16);
  outAddresses.reserve(kBatch * 16);
  while (!stop_.load(std::memory_order_relaxed)) {
    pollfd ready{socket_, POLLIN, 0};
    if (poll(&ready, 1, 5) <= 0) continue;
    for (int i = 0; i < kBatch; ++i) {
      inVectors[i] = {buffers.data() + static_cast<size_t>(i) * kMaxDatagram, kMaxDatagram};
      // recvmmsg overwrites parts of the header, such as the name length, so it is rebuilt for
      // each batch.
      in[i].msg_hdr = {};
      in[i].msg_hdr.msg_iov = &inVectors[i];
      in[i].msg_hdr.msg_iovlen = 1;
      in[i].msg_hdr.msg_name = &from[i];
      in[i].msg_hdr.msg_namelen = sizeof from[i];
    }
    const int got = recvmmsg(socket_, in, kBatch, MSG_DONTWAIT, nullptr);
    if (got <= 0) continue;
    in_.fetch_add(static_cast<uint64_t>(got), std::memory_order_relaxed);
    out.clear();
    outVectors.clear();
    outAddresses.clear();
    for (int i = 0; i < got; ++i) {
      if (in[i].msg_len < 4) continue;
      uint32_t group = 0;
      std::memcpy(&group, inVectors[i].iov_base, 4);
      // The first datagram from an address fixes its group; a different number later is ignored,
      // and the datagram still goes to the first group.
      auto [known, fresh] = groupOf.try_emplace(addressKey(from[i]), group);
      if (fresh) members[group].push_back(from[i]);
      for (const sockaddr_in& to : members[known->second]) {
        if (addressKey(to) == addressKey(from[i])) continue;
        outAddresses.push_back(to);
        // The payload isn't copied: the entry points into the receive buffer, which is refilled
        // only after the sends below. In a group of 8 known members, one datagram adds 7 entries.
        outVectors.push_back({inVectors[i].iov_base, in[i].msg_len});
      }
    }
    out.resize(outVectors.size());
    // Pointers are taken only now, because push_back above may have moved the vectors' storage.
    for (size_t k = 0; k < out.size(); ++k) {
      out[k] = {};
      out[k].msg_hdr.msg_iov = &outVectors[k];
      out[k].msg_hdr.msg_iovlen = 1;
      out[k].msg_hdr.msg_name = &outAddresses[k];
      out[k].msg_hdr.msg_namelen = sizeof outAddresses[k];
    }
    for (size_t sent = 0; sent < out.size();) {
      const int n = sendmmsg(socket_, out.data() + sent, static_cast<unsigned>(out.size() - sent), 0);
      // The socket doesn't block, so a full send buffer can end the batch here; the remaining
      // datagrams are dropped and not counted.
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
      out_.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
    }
    cpuMicros_.store(threadCpuMicros() - cpuStart, std::memory_order_relaxed);
  }
}

RawClients::RawClients(int groups, int perGroup, int threads, uint16_t forwarderPort)
    : groups_(groups), perGroup_(perGroup), threads_(threads), port_(forwarderPort) {}

RawClients::~RawClients() {
  stop();
}

protocol::Status RawClients::start(int perSecond, int size) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port_);
  for (int i = 0; i < groups_ * perGroup_; ++i) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return protocol::Status::failure("forwarder clients: cannot open a UDP socket");
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      close(fd);
      return protocol::Status::failure("forwarder clients: cannot connect a UDP socket");
    }
    sockets_.push_back(fd);
  }
  // Whole microseconds: 20 per second gives 50,000. perSecond must lie between 1 and 1,000,000 for
  // a usable interval.
  const int64_t interval = 1'000'000 / perSecond;
  // sockets_ is complete before the first worker starts and stays unchanged until stop() has
  // joined them all, so they read it without a lock.
  for (int t = 0; t < threads_; ++t) {
    workers_.emplace_back([this, t, interval, size] {
      // Contiguous shares that cover each socket once: 10 sockets on 4 threads split at 0, 2, 5, 7
      // and 10.
      const size_t first = sockets_.size() * static_cast<size_t>(t) / static_cast<size_t>(threads_);
      const size_t last = sockets_.size() * static_cast<size_t>(t + 1) / static_cast<size_t>(threads_);
      std::vector<uint8_t> datagram(static_cast<size_t>(size), 0);
      uint8_t sink[kMaxDatagram];
      // Only the sockets with something to read are visited.
      const int epoll = epoll_create1(EPOLL_CLOEXEC);
      for (size_t i = first; i < last; ++i) {
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, sockets_[i], &watch);
      }
      // Each group's members send in the same instant, spread over the interval by group: the sockets
      // are sent from in the order of their instants, round after round.
      auto phase = [&](size_t i) {
        // With an interval of 50,000, group 10 sends 5,154 microseconds into the round; group 97
        // wraps to 0.
        return interval * static_cast<int64_t>(i / static_cast<size_t>(perGroup_) % 97) / 97;
      };
      std::vector<size_t> order(last - first);
      for (size_t i = first; i < last; ++i) order[i - first] = i;
      std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return phase(x) < phase(y); });
      size_t cursor = 0;
      int64_t round = steadyMicros();
      epoll_event events[kBatch];
      while (!stop_.load(std::memory_order_relaxed)) {
        const int64_t now = steadyMicros();
        int64_t until = now + 5000;
        if (!order.empty()) {
          // A late thread sends everything overdue, since round advances by whole intervals
          // instead of restarting from now; this keeps the average rate.
          while (now >= round + phase(order[cursor])) {
            const size_t i = order[cursor];
            const uint32_t group = static_cast<uint32_t>(i / static_cast<size_t>(perGroup_));
            std::memcpy(datagram.data(), &group, 4);
            (void)send(sockets_[i], datagram.data(), datagram.size(), MSG_DONTWAIT);
            if (++cursor == order.size()) {
              cursor = 0;
              round += interval;
            }
          }
          until = std::min(until, round + phase(order[cursor]));
        }
        // Rounds up to whole milliseconds, so 1,200 microseconds waits 2; rounding down would spin
        // through the last fraction. The 5 ms cap in until bounds how long a quiet worker takes to
        // notice stop_.
        const int ready = epoll_wait(epoll, events, kBatch, static_cast<int>(std::max<int64_t>(0, (until - now + 999) / 1000)));
        uint64_t got = 0;
        for (int k = 0; k < ready; ++k) {
          while (recv(sockets_[events[k].data.u64], sink, sizeof sink, MSG_DONTWAIT) > 0) ++got;
        }
        received_.fetch_add(got, std::memory_order_relaxed);
      }
      close(epoll);
    });
  }
  return protocol::success();
}

void RawClients::stop() {
  stop_ = true;
  for (auto& w : workers_) w.join();
  workers_.clear();
  for (int fd : sockets_) close(fd);
  sockets_.clear();
}

}  // namespace quelmo::loadtest
