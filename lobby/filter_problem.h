#pragma once

#include <functional>
#include <string>

namespace quelmo::lobby {

// An entry of the forbidden-word list that the filter leaves out, and why.
struct FilterProblem {
  int line = 0;         // 1-based line of the list's text
  std::string entry;    // the entry as written (without tabs and carriage returns)
  std::string message;  // the regular-expression engine's message, or ours for entries that depend on others

  // One log line: `forbidden-word list line 12 "b(ad": missing closing parenthesis at offset 4; left out`.
  std::string describe() const;
};

using FilterProblemSink = std::function<void(const FilterProblem&)>;

}  // namespace quelmo::lobby
