// ENet's allocator: blocks of every size class hold what is written to them, wherever they are freed.
#include "platform/net/enet_setup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace quelmo::net {
namespace {

void fill(void* block, size_t size, uint8_t seed) {
  auto* bytes = static_cast<uint8_t*>(block);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i);
}

bool holds(const void* block, size_t size, uint8_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != static_cast<uint8_t>(seed + i)) return false;
  }
  return true;
}

// Both edges of the size classes, the largest pooled size and sizes past it.
const size_t kSizes[] = {0, 1, 15, 16, 17, 48, 49, 100, 1000, kPooledBytes - 1, kPooledBytes, kPooledBytes + 1,
                         64 * 1024};

TEST(EnetAllocator, BlocksOfEverySizeKeepTheirBytesAndAreAlignedAsMallocs) {
  // Twice round, so the second round is served from what the first gave back.
  for (int round = 0; round < 2; ++round) {
    std::vector<void*> blocks;
    for (size_t size : kSizes) {
      void* block = enetAllocate(size);
      ASSERT_NE(block, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
      fill(block, size, static_cast<uint8_t>(size));
      blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_TRUE(holds(blocks[i], kSizes[i], static_cast<uint8_t>(kSizes[i]))) << kSizes[i];
      enetFree(blocks[i]);
    }
  }
  enetFree(nullptr);
}

TEST(EnetAllocator, BlocksFreedOnAnotherThreadServeThatThread) {
  // More blocks of one size than a thread keeps, so some go back to the C library.
  constexpr size_t kCount = 2 * kKeptBytesPerClass / 64;
  std::vector<void*> blocks(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    blocks[i] = enetAllocate(40);
    fill(blocks[i], 40, static_cast<uint8_t>(i));
  }
  std::thread other([&] {
    for (size_t i = 0; i < kCount; ++i) {
      EXPECT_TRUE(holds(blocks[i], 40, static_cast<uint8_t>(i))) << i;
      enetFree(blocks[i]);
    }
    // Served from the blocks this thread just took in; they hold what is written now.
    std::vector<void*> again(kCount);
    for (size_t i = 0; i < kCount; ++i) {
      again[i] = enetAllocate(40);
      fill(again[i], 40, static_cast<uint8_t>(i + 1));
    }
    for (size_t i = 0; i < kCount; ++i) {
      EXPECT_TRUE(holds(again[i], 40, static_cast<uint8_t>(i + 1))) << i;
      enetFree(again[i]);
    }
    // What this thread keeps goes back when it ends (the leak checker of the sanitised build sees it).
  });
  other.join();
}

}  // namespace
}  // namespace quelmo::net
