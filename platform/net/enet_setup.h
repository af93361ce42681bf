#pragma once

#include <cstddef>

namespace quelmo::net {

// Initialises ENet for the process, once, with its allocations served by enetAllocate and enetFree.
// Every user of ENet in the process (the client library, the room server) calls this before its first
// ENet call; it also runs when the program starts.
void initialiseEnet();

// ENet's allocator. ENet allocates and frees, for every message, a packet and its data, a command for
// every peer it is queued to, and an incoming command and an acknowledgement for every reliable one
// received: on a loaded server bursts of hundreds of blocks of a few sizes a turn, which overflow the C
// library's small per-thread cache. Blocks up to kPooledBytes are kept in free lists of the thread
// that frees them, by size class of 32 bytes, up to kKeptBytesPerClass each; larger ones and the
// rest go back to the C library. Safe from any thread; a block may be freed on another thread than
// the one that allocated it.
void* enetAllocate(size_t size);
void enetFree(void* memory);

inline constexpr size_t kPooledBytes = 2048 - 16;
inline constexpr size_t kKeptBytesPerClass = 128 * 1024;

}  // namespace quelmo::net
