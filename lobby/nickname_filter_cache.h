#pragma once

// Builds a NicknameFilter once per pair of list texts and hands the same one out again while the texts
// are unchanged, so a lobby that filters many names (or a chat that filters every line) compiles once.
// Owned by whoever filters (one per engine); not shared between threads.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/nickname_filter.h"

namespace quelmo::lobby {

class NicknameFilterCache {
 public:
  explicit NicknameFilterCache(std::size_t capacity = 4, NicknameFilterSettings settings = {})
      : capacity_(capacity == 0 ? 1 : capacity), settings_(settings) {}

  // The filter for these texts; built (and its problems passed to `report`) only on a miss. The least
  // recently used filter is dropped past the capacity; filters handed out stay alive while held.
  std::shared_ptr<const NicknameFilter> get(std::string_view forbiddenWords,
                                            std::string_view restrictedSymbols,
                                            const FilterProblemSink& report = {});

  std::size_t builds() const { return builds_; }  // filters built so far

 private:
  struct Slot {
    std::size_t hash;
    std::string forbiddenWords;
    std::string restrictedSymbols;
    std::shared_ptr<const NicknameFilter> filter;
  };
  std::size_t capacity_;
  NicknameFilterSettings settings_;
  std::vector<Slot> slots_;  // most recently used last
  std::size_t builds_ = 0;
};

}  // namespace quelmo::lobby
