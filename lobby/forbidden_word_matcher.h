#pragma once

// Internal to the nickname filter: the forbidden-word entries, compiled, matched as one alternation.
//
// One pattern "\b(?:e1|e2|...)\b" stops compiling after a few thousand entries (PCRE2's compiled size
// limit), so the entries are spread over several patterns ("chunks") plus a hash table for entries that
// are plain text. The result is exactly that of the single alternation, run as a global replacement:
// scanning left to right, the next match starts at the leftmost position where any entry matches; at that
// position the entry that comes first in the list wins, as the alternation would try it first; the scan
// goes on from the match's end, and after an empty match it first looks for a non-empty match at the same
// place, then moves one character on. Each chunk marks its alternatives with their line numbers, so
// matches of different chunks (and of the table) that start at the same place are ranked by list order.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/filter_problem.h"

namespace quelmo::lobby {

struct MatcherSettings {
  // Plain-text entries go to a hash table looked up at word boundaries instead of into a pattern.
  bool literalIndex = true;
  // Estimated compiled size of one chunk, in bytes. PCRE2 refuses patterns past 64 KiB in Debian's build
  // (link size 2); a chunk that still turns out too large is split in two.
  std::size_t chunkBudget = 48 * 1024;
};

struct WordEntry {
  int line = 0;         // 1-based line of the list's text
  std::string written;  // as written, tabs and carriage returns removed
  std::string lowered;  // the form that is compiled
};

class ForbiddenWordMatcher {
 public:
  // Compiles `entries` (in list order). Entries that cannot be used are appended to `problems` and passed
  // to `report` (which may be empty), and left out.
  ForbiddenWordMatcher(const std::vector<WordEntry>& entries, const MatcherSettings& settings,
                       const FilterProblemSink& report, std::vector<FilterProblem>& problems);
  ~ForbiddenWordMatcher();
  ForbiddenWordMatcher(const ForbiddenWordMatcher&) = delete;
  ForbiddenWordMatcher& operator=(const ForbiddenWordMatcher&) = delete;

  // `lowered` with every match replaced by one asterisk per character of the match. An engine error while
  // matching (an entry that backtracks past the match limit) is passed to `onError` (may be empty) and ends
  // the search of the chunk it happened in. Keeps no state between calls: threads may share a matcher.
  std::string mask(std::string_view lowered, const std::function<void(const std::string&)>& onError) const;

  std::size_t chunkCount() const;       // compiled patterns
  std::size_t plainEntryCount() const;  // distinct entries in the hash table
  std::size_t patternEntryCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quelmo::lobby
