#pragma once

// The nickname filter: masks forbidden words in a nickname and replaces a nickname that holds a
// restricted symbol. Pure and engine-independent; the lobby's behaviour feeds it its two text resources
// and its nickname and takes the result (see NicknameFilterCache for building it once per list).
//
// Forbidden-word entries are regular-expression fragments (PCRE2 syntax, UTF-8, Unicode word
// boundaries), matched as the alternation "\b(?:e1|e2|...)\b" over the lower-cased nickname. The filter
// gives exactly the result of that single pattern run as a global replacement, for lists of any length:
// see forbidden_word_matcher.h for how it is split. Entries that cannot take part (invalid alone, or
// meaning something else depending on their place in the list) are reported and left out; the rest
// still filters.
//
// Lower-casing is the simple Unicode mapping (lower_case.h), for nickname and entries alike, so
// "BAD", "Bad" and "bad" in either are the same word, and "ÄRGER" matches an entry "ärger".

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/filter_problem.h"
#include "lobby/forbidden_word_matcher.h"

namespace quelmo::lobby {

// Draws a whole number from lo to hi, both included: the engine's seeded random source.
using RandomRange = std::function<int(int lo, int hi)>;

using NicknameFilterSettings = MatcherSettings;

class NicknameFilter {
 public:
  static constexpr const char* kPatternPrefix = "\\b(?:";
  static constexpr const char* kRestrictedName = "Restricted Nick";
  static constexpr int kRestrictedNumberMax = 98;  // the number after kRestrictedName is 0..98

  // Builds the filter from the two lists' text (one entry per line). Every forbidden-word entry left out
  // is passed to `report` (may be empty) and kept in problems(). Cost: a compile of each pattern entry
  // and of each chunk, with JIT; plain-text entries are only hashed.
  NicknameFilter(std::string_view forbiddenWords, std::string_view restrictedSymbols,
                 const FilterProblemSink& report = {}, const NicknameFilterSettings& settings = {});

  // The filtered nickname. Forbidden words are masked in the lower-cased nickname with one asterisk per
  // character; if nothing was masked the nickname comes back as typed, capitals and all. Then every
  // restricted-symbol entry found in the nickname as typed (exact bytes) replaces the result by
  // "Restricted Nick" and a fresh draw random(0, 98), so the last such entry decides. Engine errors while
  // matching go to `onError` (may be empty). Cost: a few PCRE2 JIT searches per chunk and a handful of
  // hash look-ups; allocates the result and small scratch.
  std::string filter(std::string_view nick, const RandomRange& random,
                     const std::function<void(const std::string&)>& onError = {}) const;

  // Only the masking of forbidden words, on any text (a chat line): lower-cased and masked if anything
  // matched, else unchanged.
  std::string maskWords(std::string_view text,
                        const std::function<void(const std::string&)>& onError = {}) const;

  // The lists' entries as split (empty lines dropped), still holding carriage returns and tabs.
  const std::vector<std::string>& words() const { return words_; }
  const std::vector<std::string>& restrictedSymbols() const { return symbols_; }
  // The single pattern the entries make: prefix, entries joined by "|", ")\b", tabs and line ends
  // removed, case as written. For display; matching uses the split, compiled form.
  const std::string& pattern() const { return pattern_; }
  // Entries left out, in list order.
  const std::vector<FilterProblem>& problems() const { return problems_; }
  const ForbiddenWordMatcher& matcher() const { return *matcher_; }

 private:
  std::vector<std::string> words_;
  std::vector<std::string> symbols_;
  std::vector<std::string> restricted_;  // symbols_ without tabs and line ends; empty ones dropped
  std::string pattern_;
  std::vector<FilterProblem> problems_;
  std::unique_ptr<ForbiddenWordMatcher> matcher_;
};

}  // namespace quelmo::lobby
