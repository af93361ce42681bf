#include "server/socket_batch.h"

#include <dlfcn.h>
#include <enet/enet.h>

#include <cerrno>
#include <cstring>

namespace quelmo::server {

namespace {

thread_local SocketBatch* activeBatch = nullptr;

using ReceiveFn = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);
using SendFn = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
using WaitFn = int (*)(ENetSocket, enet_uint32*, enet_uint32);

// ENet's own definitions, the next ones after ours in the lookup order.
template <class Fn>
Fn enetsOwn(const char* name) {
  static_assert(sizeof(Fn) == sizeof(void*));
  void* found = dlsym(RTLD_NEXT, name);
  Fn fn = nullptr;
  std::memcpy(&fn, &found, sizeof fn);
  return fn;
}

ReceiveFn ownReceive() {
  static const ReceiveFn fn = enetsOwn<ReceiveFn>("enet_socket_receive");
  return fn;
}
SendFn ownSend() {
  static const SendFn fn = enetsOwn<SendFn>("enet_socket_send");
  return fn;
}
WaitFn ownWait() {
  static const WaitFn fn = enetsOwn<WaitFn>("enet_socket_wait");
  return fn;
}

// A message header for one datagram of `slot`: its address and its one part.
template <class Slot>
void aimAt(msghdr& header, Slot& slot) {
  header = {};
  header.msg_name = &slot.address;
  header.msg_namelen = sizeof slot.address;
  header.msg_iov = &slot.part;
  header.msg_iovlen = 1;
}

SocketBatch* batchFor(ENetSocket socket) {
  SocketBatch* batch = activeBatch;
  return batch != nullptr && batch->socket() == socket ? batch : nullptr;
}

}  // namespace

SocketBatch::~SocketBatch() {
  if (activeBatch == this) activeBatch = nullptr;
}

SocketBatch::Scope::Scope(SocketBatch& batch) : previous_(activeBatch) {
  batch.drained_ = false;
  activeBatch = &batch;
}

SocketBatch::Scope::~Scope() {
  activeBatch->skipWalks_ = false;
  activeBatch->restoreWalk();
  activeBatch->flush();
  activeBatch = previous_;
}

SocketBatch* SocketBatch::active() {
  return activeBatch;
}

int SocketBatch::receive(uint32_t* host, uint16_t* port, void* data, size_t capacity) {
  restoreWalk();
  if (nextIn_ == countIn_) {
    // A read that came back short emptied the socket; the next would only say so, at the cost of a call.
    if (drained_) return nothingToRead();
    for (size_t i = 0; i < kDatagrams; ++i) {
      Slot& slot = in_[i];
      slot.part = {slot.bytes.data(), slot.bytes.size()};
      aimAt(inHeaders_[i].msg_hdr, slot);
    }
    int got = 0;
    do {
      got = recvmmsg(socket_, inHeaders_.data(), kDatagrams, MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      drained_ = true;
      return nothingToRead();
    }
    countIn_ = static_cast<size_t>(got);
    nextIn_ = 0;
    drained_ = countIn_ < kDatagrams;
    if (countIn_ == 0) return nothingToRead();
  }
  const size_t index = nextIn_++;
  const mmsghdr& header = inHeaders_[index];
  // As ENet's own read: a datagram longer than its buffer is an error, not a shorter datagram.
  if ((header.msg_hdr.msg_flags & MSG_TRUNC) != 0 || header.msg_len > capacity) return -1;
  const Slot& slot = in_[index];
  std::memcpy(data, slot.bytes.data(), header.msg_len);
  if (host != nullptr) *host = slot.address.sin_addr.s_addr;
  if (port != nullptr) *port = ntohs(slot.address.sin_port);
  return static_cast<int>(header.msg_len);
}

int SocketBatch::send(uint32_t host, uint16_t port, const iovec* parts, size_t partCount) {
  size_t total = 0;
  for (size_t i = 0; i < partCount; ++i) total += parts[i].iov_len;
  if (total > kDatagramBytes) return -2;  // not ours to gather: the caller sends it itself
  if (countOut_ == kDatagrams) flush();
  Slot& slot = out_[countOut_];
  size_t at = 0;
  for (size_t i = 0; i < partCount; ++i) {
    std::memcpy(slot.bytes.data() + at, parts[i].iov_base, parts[i].iov_len);
    at += parts[i].iov_len;
  }
  slot.address = {};
  slot.address.sin_family = AF_INET;
  slot.address.sin_addr.s_addr = host;
  slot.address.sin_port = htons(port);
  slot.part = {slot.bytes.data(), total};
  aimAt(outHeaders_[countOut_].msg_hdr, slot);
  ++countOut_;
  return static_cast<int>(total);
}

// ENet's service reads until a read finds nothing, then walks every peer to send, then hands out what
// it read. A walk costs a visit to every connected peer, and its datagrams are mostly acknowledgements
// that the flush after the turn's handling would carry with the relayed messages anyway: so while ENet
// makes that walk, the host shows it no peers. Its peer count is back before anything else can look at
// it: before ENet waits or reads again (readyWithoutWaiting) and when the scope closes.
int SocketBatch::nothingToRead() {
  hideWalk();
  return 0;
}

void SocketBatch::skipWalksBeforeReads() {
  skipWalks_ = true;
  hideWalk();
}

void SocketBatch::hideWalk() {
  auto* host = static_cast<ENetHost*>(host_);
  if (host != nullptr && walkedPeers_ == 0 && host->peerCount > 0) {
    walkedPeers_ = host->peerCount;
    host->peerCount = 0;
  }
}

void SocketBatch::restoreWalk() {
  if (walkedPeers_ == 0) return;
  static_cast<ENetHost*>(host_)->peerCount = walkedPeers_;
  walkedPeers_ = 0;
}

bool SocketBatch::readyWithoutWaiting() {
  restoreWalk();
  drained_ = false;
  return holdsDatagrams();
}

void SocketBatch::waited() {
  if (skipWalks_) hideWalk();
}

void SocketBatch::flush() {
  size_t sent = 0;
  while (sent < countOut_) {
    const int n =
        sendmmsg(socket_, outHeaders_.data() + sent, static_cast<unsigned>(countOut_ - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A datagram the kernel refused (a full buffer, a filter) is lost, as ENet takes a failed send to
    // be: its reliable commands go again at their resend time. The ones after it still go.
    sent += n > 0 ? static_cast<size_t>(n) : 1;
  }
  countOut_ = 0;
}

}  // namespace quelmo::server

using quelmo::server::batchFor;
using quelmo::server::SocketBatch;

// The three socket calls of ENet, as the library's own unless a batch of this socket is open here.
int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  SocketBatch* batch = batchFor(socket);
  if (batch == nullptr || bufferCount != 1)
    return quelmo::server::ownReceive()(socket, address, buffers, bufferCount);
  return batch->receive(address != nullptr ? &address->host : nullptr,
                        address != nullptr ? &address->port : nullptr, buffers[0].data,
                        buffers[0].dataLength);
}

int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                     size_t bufferCount) {
  SocketBatch* batch = batchFor(socket);
  if (batch != nullptr && address != nullptr) {
    // ENetBuffer has the layout of iovec on this platform (unix.h).
    static_assert(sizeof(ENetBuffer) == sizeof(iovec));
    const int queued =
        batch->send(address->host, address->port, reinterpret_cast<const iovec*>(buffers), bufferCount);
    if (queued != -2) return queued;
    batch->flush();
  }
  return quelmo::server::ownSend()(socket, address, buffers, bufferCount);
}

int enet_socket_wait(ENetSocket socket, enet_uint32* condition, enet_uint32 timeout) {
  SocketBatch* batch = batchFor(socket);
  if (batch == nullptr) return quelmo::server::ownWait()(socket, condition, timeout);
  int result = 0;
  if ((*condition & ENET_SOCKET_WAIT_RECEIVE) != 0 && batch->readyWithoutWaiting()) {
    *condition = ENET_SOCKET_WAIT_RECEIVE;
  } else {
    result = quelmo::server::ownWait()(socket, condition, timeout);
  }
  batch->waited();
  return result;
}
