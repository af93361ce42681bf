/*
 * Turns a word list's text into numbered lines and, as a separate step, strips tabs and line ends
 * from a string.
 */
#include "lobby/word_list.h"

namespace quelmo::lobby {

std::vector<ListLine> splitListLines(std::string_view text) {
  std::vector<ListLine> lines;
  int number = 1;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.push_back({number, std::string(text.substr(start, end - start))});
    ++number;
    start = end + 1;
  }
  return lines;
}

std::string removeLineControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

}  // namespace quelmo::lobby
