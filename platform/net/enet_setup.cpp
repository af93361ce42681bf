#include "platform/net/enet_setup.h"

#include <enet/enet.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace quelmo::net {

namespace {

// Every block starts with a header that names its size class; 16 bytes keep malloc's alignment.
constexpr size_t kHeader = 16;
constexpr size_t kGrain = 32;
constexpr size_t kClasses = (kPooledBytes + kHeader) / kGrain;
constexpr uint32_t kUnpooled = UINT32_MAX;

struct FreeBlock {
  FreeBlock* next;
};

// The free lists of one thread; what they hold goes back to the C library when the thread ends.
struct Pool {
  FreeBlock* head[kClasses] = {};
  uint32_t count[kClasses] = {};
  ~Pool();
};

thread_local Pool pool;
// Set once this thread's pool is gone (blocks freed later, at the thread's or the process's end, go
// straight back to the C library).
thread_local bool poolGone = false;

Pool::~Pool() {
  poolGone = true;
  for (FreeBlock*& first : head) {
    while (first != nullptr) std::free(std::exchange(first, first->next));
  }
}

constexpr uint32_t keptPerClass(uint32_t sizeClass) {
  return static_cast<uint32_t>(kKeptBytesPerClass / ((sizeClass + 1) * kGrain));
}

// ENet's own setup, before main: no ENet allocation can come before the callbacks.
[[maybe_unused]] const bool initialisedAtStart = [] {
  initialiseEnet();
  return true;
}();

}  // namespace

void* enetAllocate(size_t size) {
  void* block = nullptr;
  uint32_t sizeClass = kUnpooled;
  if (size <= kPooledBytes && !poolGone) {
    sizeClass = static_cast<uint32_t>((size + kHeader - 1) / kGrain);
    Pool& p = pool;
    if (FreeBlock* free = p.head[sizeClass]) {
      p.head[sizeClass] = free->next;
      --p.count[sizeClass];
      block = free;
    } else {
      block = std::malloc((sizeClass + 1) * kGrain);
    }
  } else {
    block = std::malloc(size + kHeader);
  }
  if (block == nullptr) return nullptr;  // ENet reports it (its no_memory callback)
  *static_cast<uint32_t*>(block) = sizeClass;
  return static_cast<char*>(block) + kHeader;
}

void enetFree(void* memory) {
  if (memory == nullptr) return;
  void* block = static_cast<char*>(memory) - kHeader;
  const uint32_t sizeClass = *static_cast<const uint32_t*>(block);
  if (sizeClass != kUnpooled && !poolGone) {
    Pool& p = pool;
    if (p.count[sizeClass] < keptPerClass(sizeClass)) {
      auto* free = static_cast<FreeBlock*>(block);
      free->next = p.head[sizeClass];
      p.head[sizeClass] = free;
      ++p.count[sizeClass];
      return;
    }
  }
  std::free(block);
}

void initialiseEnet() {
  static std::once_flag once;
  std::call_once(once, [] {
    ENetCallbacks callbacks{};
    callbacks.malloc = &enetAllocate;
    callbacks.free = &enetFree;
    enet_initialize_with_callbacks(ENET_VERSION, &callbacks);
  });
}

}  // namespace quelmo::net
