/*
 * Looks a filter up by its two texts in a small vector ordered by last use, building and appending
 * one on a miss.
 */
#include "lobby/nickname_filter_cache.h"

#include <functional>

namespace quelmo::lobby {

std::shared_ptr<const NicknameFilter> NicknameFilterCache::get(std::string_view forbiddenWords,
                                                               std::string_view restrictedSymbols,
                                                               const FilterProblemSink& report) {
  const std::hash<std::string_view> h;
  const std::size_t hash = h(forbiddenWords) * 31 + h(restrictedSymbols);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    // The hash rejects most slots cheaply; the texts decide, since different texts can share a
    // hash.
    if (s.hash == hash && s.forbiddenWords == forbiddenWords && s.restrictedSymbols == restrictedSymbols) {
      // Moved out before the erase, then appended, which marks it as most recently used.
      Slot hit = std::move(slots_[i]);
      slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
      slots_.push_back(std::move(hit));
      return slots_.back().filter;
    }
  }
  // Built before anything is evicted, so a constructor that throws leaves the slots as they were.
  auto filter = std::make_shared<const NicknameFilter>(forbiddenWords, restrictedSymbols, report, settings_);
  ++builds_;
  if (slots_.size() >= capacity_) slots_.erase(slots_.begin());
  slots_.push_back({hash, std::string(forbiddenWords), std::string(restrictedSymbols), filter});
  return filter;
}

}  // namespace quelmo::lobby
