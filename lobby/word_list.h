#pragma once

// The two word lists of the nickname filter are plain text, one entry per line.

#include <string>
#include <string_view>
#include <vector>

namespace quelmo::lobby {

struct ListLine {
  int line = 0;      // 1-based line of the text, counting empty lines
  std::string text;  // as written, with any carriage return or tab still in it
};

// Splits at line feeds and drops empty lines (a line holding only a carriage return is not empty here).
std::vector<ListLine> splitListLines(std::string_view text);

// `text` without its tabs, line feeds and carriage returns.
std::string removeLineControls(std::string_view text);

}  // namespace quelmo::lobby
