#pragma once

// Independent references for the forbidden-word masking, built straight on PCRE2 without the filter's
// splitting, table or marks: what the single alternation "\b(?:e1|...)\b" does as a global replacement.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::lobby::testing {

// PCRE2's own global substitution with the single pattern of `entries` (lower-cased, controls removed);
// each match is then turned into one asterisk per character. Only for lists that fit one pattern.
std::string substituteReference(const std::vector<std::string>& entries, std::string_view lowered);

// The same semantics from one anchored pattern per entry, tried in list order at every position: slow,
// but it works for lists of any length.
class BruteForceReference {
 public:
  explicit BruteForceReference(const std::vector<std::string>& entries);
  ~BruteForceReference();
  std::string mask(std::string_view lowered) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A deterministic list of `count` forbidden-word entries over a small alphabet (so that nicknames hit
// them, and entries overlap and touch): plain words, words with spaces or dashes, and pattern entries
// (classes, optional and repeated letters, inner alternations, empty-matching ones).
std::vector<std::string> generatedEntries(std::size_t count, unsigned seed);

// Deterministic nicknames made of words of `entries` and near misses, with separators, capitals,
// UTF-8 letters and the odd invalid byte.
std::vector<std::string> generatedNicknames(const std::vector<std::string>& entries, std::size_t count,
                                            unsigned seed);

}  // namespace quelmo::lobby::testing
