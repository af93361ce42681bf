/*
 * Numbers classes from one atomic counter and records cast answers, padding skipped slots with
 * kUnknown so they are still asked.
 */
#include "platform/core/type_id.h"

#include <atomic>

namespace quelmo {

uint32_t newTypeSlot() {
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void TypeCasts::learn(uint32_t slot, bool yes) const {
  if (answers_.size() <= slot) answers_.resize(slot + 1, kUnknown);
  answers_[slot] = yes ? kYes : kNo;
}

}  // namespace quelmo
