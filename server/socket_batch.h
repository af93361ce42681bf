#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>

struct _ENetHost;

namespace quelmo::server {

// Batched datagram I/O beneath ENet for one host's socket. ENet reads and writes one datagram a system
// call, and on a loaded server that is most of the loop's cost: each call crosses into the kernel and
// back. While a Scope of this batch is open on a thread, ENet's reads of this socket are served from
// recvmmsg batches and its writes are gathered and sent with sendmmsg when the scope closes (or the
// gather is full). ENet reaches its socket calls through the dynamic linker, so this file defines
// enet_socket_receive, enet_socket_send and enet_socket_wait for the process: any other socket, or this
// one with no scope open, goes straight to ENet's own functions. What ENet sees is unchanged: the same
// datagrams in the same order, the same results for truncated or failed reads.
class SocketBatch {
 public:
  static constexpr size_t kDatagrams = 64;        // per recvmmsg and per sendmmsg
  static constexpr size_t kDatagramBytes = 4096;  // ENet's largest datagram (ENET_PROTOCOL_MAXIMUM_MTU)

  // With `host`, the send walk ENet makes right after its reads in a service is left out (see
  // receive()): what it would send, the acknowledgements of what was just read above all, goes with the
  // next flush of the host, which the server makes once it has handled what it read.
  explicit SocketBatch(int socket, _ENetHost* host = nullptr) : socket_(socket), host_(host) {}
  ~SocketBatch();
  SocketBatch(const SocketBatch&) = delete;
  SocketBatch& operator=(const SocketBatch&) = delete;

  // Opens the batch on this thread for the calls ENet makes inside it; closing sends what was gathered.
  class Scope {
   public:
    explicit Scope(SocketBatch& batch);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    SocketBatch* previous_;
  };

  // For the rest of the open scope (the host must have been given): ENet is shown no peers until each of
  // its reads of the socket, so the send walks it makes before its reads in a service, the first and
  // those after a wait, are left out. Its peers are back for every read and when the scope closes.
  void skipWalksBeforeReads();

  // Datagrams read from the socket and not yet handed to ENet (it stops reading at a connection made).
  bool holdsDatagrams() const { return nextIn_ < countIn_; }
  // The last read in the last scope found the socket empty.
  bool foundEmpty() const { return drained_; }
  int socket() const { return socket_; }

  // ENet's calls, through the definitions in socket_batch.cpp.
  int receive(uint32_t* host, uint16_t* port, void* data, size_t capacity);
  int send(uint32_t host, uint16_t port, const struct iovec* parts, size_t partCount);
  // Before ENet waits: a wait means its next read must look at the socket again.
  bool readyWithoutWaiting();
  // After ENet's wait, before it walks the peers and reads again.
  void waited();
  void flush();

  static SocketBatch* active();

 private:
  struct Slot {
    sockaddr_in address{};
    iovec part{};
    std::array<uint8_t, kDatagramBytes> bytes{};
  };

  int nothingToRead();
  void hideWalk();
  void restoreWalk();

  int socket_;
  _ENetHost* host_;
  size_t walkedPeers_ = 0;  // host's peer count while its walk is left out; 0 otherwise
  bool skipWalks_ = false;  // skipWalksBeforeReads() in this scope
  std::array<Slot, kDatagrams> in_{};
  std::array<mmsghdr, kDatagrams> inHeaders_{};
  size_t countIn_ = 0, nextIn_ = 0;
  bool drained_ = false;
  std::array<Slot, kDatagrams> out_{};
  std::array<mmsghdr, kDatagrams> outHeaders_{};
  size_t countOut_ = 0;
};

}  // namespace quelmo::server
