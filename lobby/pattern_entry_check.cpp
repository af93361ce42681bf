/*
 * Scans regular-expression entries by hand, without compiling them, to learn how they may be
 * joined with others. Both scanners step over escapes, character classes and comments and track
 * group depth, so that only real syntax at the right level counts. They rely on entries that
 * already compile, and do no full syntax check of their own.
 */
#include "lobby/pattern_entry_check.h"

namespace quelmo::lobby {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
// Lower-case letters suffice because entries arrive lower-cased; '-' switches options off and '^'
// resets them.
bool isOptionLetter(char c) {
  return (c >= 'a' && c <= 'z') || c == '-' || c == '^';
}

// Index just past the character class that starts at `open` ('[').
std::size_t skipClass(std::string_view e, std::size_t open) {
  // For "[]a]" the first ']' is taken as a member, the scan stops at the last one, and the result
  // is 4.
  std::size_t i = open + 1;
  if (i < e.size() && e[i] == '^') ++i;
  if (i < e.size() && e[i] == ']') ++i;  // a leading ']' is a member
  while (i < e.size() && e[i] != ']') {
    if (e[i] == '\\') {
      i += 2;
    } else if (e[i] == '[' && i + 1 < e.size() && (e[i + 1] == ':' || e[i + 1] == '.' || e[i + 1] == '=')) {
      // A POSIX item such as [:alpha:] holds a ']' of its own, which must not end the class.
      const std::size_t close = e.find(std::string{e[i + 1], ']'}, i + 2);
      i = close == std::string_view::npos ? e.size() : close + 2;
    } else {
      ++i;
    }
  }
  return i + 1;
}

const char* kNumberedMessage =
    "refers to a capture group by its number, which counts the groups of the entries before it; "
    "use a relative (\\g{-1}) or named reference";

}  // namespace

std::optional<std::string> positionDependentConstruct(std::string_view e) {
  int depth = 0;
  std::size_t i = 0;
  // Yields '\0' past the end, so the look-ahead below needs no bounds checks.
  const auto at = [&](std::size_t k) { return k < e.size() ? e[k] : '\0'; };
  while (i < e.size()) {
    const char c = e[i];
    if (c == '\\') {
      const char next = at(i + 1);
      if (next >= '1' && next <= '9') return kNumberedMessage;
      if (next == 'g') {
        const char form = at(i + 2);
        if (isDigit(form)) return kNumberedMessage;
        // "\g{1}" is caught here, while "\g{-1}" passes because '-' is not a digit.
        if ((form == '{' || form == '<' || form == '\'') && isDigit(at(i + 3))) return kNumberedMessage;
      }
      i += next == 'c' ? 3 : 2;  // \c takes the character after it, whatever it is
      continue;
    }
    if (c == '[') {
      i = skipClass(e, i);
      continue;
    }
    if (c == '(') {
      if (at(i + 1) == '?') {
        const char kind = at(i + 2);
        if (kind == '#') {
          const std::size_t close = e.find(')', i);
          // The comment's own ')' is skipped with it, so depth stays balanced.
          i = close == std::string_view::npos ? e.size() : close + 1;
          continue;
        }
        if (isDigit(kind)) return kNumberedMessage;  // (?1), and (?0) for the whole pattern
        // A condition that tests a group by number, as in "(?(1)a|b)".
        if (kind == '(' && isDigit(at(i + 3))) return kNumberedMessage;
        if (depth == 0 && isOptionLetter(kind)) {
          std::size_t k = i + 2;
          while (isOptionLetter(at(k))) ++k;
          // "(?i)" ends in ')' and is reported; "(?i:a)" stops at ':' and is scoped to its group.
          if (at(k) == ')') {
            return "sets options at its top level, which would carry into the entries after it; "
                   "scope them to the entry: (?x:...)";
          }
        }
      }
      ++depth;
    } else if (c == ')') {
      --depth;
    }
    ++i;
  }
  return std::nullopt;
}

// "a|b" gives true; "(a|b)", "[|]" and "a\|b" give false. Without a group, text appended to "a|b"
// would belong to the second branch only.
bool hasTopLevelAlternation(std::string_view e) {
  int depth = 0;
  std::size_t i = 0;
  while (i < e.size()) {
    const char c = e[i];
    if (c == '\\') {
      i += (i + 1 < e.size() && e[i + 1] == 'c') ? 3 : 2;
    } else if (c == '[') {
      i = skipClass(e, i);
    } else if (c == '(' && e.substr(i, 3) == "(?#") {
      const std::size_t close = e.find(')', i);
      i = close == std::string_view::npos ? e.size() : close + 1;
    } else {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == '|' && depth == 0) return true;
      ++i;
    }
  }
  return false;
}

bool isPlainText(std::string_view entry) {
  for (char c : entry) {
    switch (c) {
      case '\\':
      case '^':
      case '$':
      case '.':
      case '[':
      case ']':
      case '|':
      case '(':
      case ')':
      case '?':
      case '*':
      case '+':
      case '{':
      case '}':
        return false;
      default:
        break;
    }
  }
  // An empty entry does not count as plain text.
  return !entry.empty();
}

}  // namespace quelmo::lobby
