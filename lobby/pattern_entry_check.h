#pragma once

// Forbidden-word entries are joined into one alternation, so an entry must mean the same wherever it
// stands in the list. Two constructs that compile alone do not: a capture group named by its number
// (the numbers count the groups of every entry before it) and an option setting at the entry's top level
// (it carries into the entries after it). Such entries are reported and left out, so the filter can split
// the list into several patterns and still match exactly as the whole alternation would.

#include <optional>
#include <string>
#include <string_view>

namespace quelmo::lobby {

// Why `entry` (lower-cased, already known to compile alone) depends on its place in the list, or nothing.
// Escapes, character classes and comments are skipped, so "[\1]" or "\\1" are not taken for references.
std::optional<std::string> positionDependentConstruct(std::string_view entry);

// True when `entry` (known to compile) has a "|" outside any group, so that it must be put in a group
// before anything is appended to it.
bool hasTopLevelAlternation(std::string_view entry);

// True for an entry without any pattern syntax: it matches its own text only.
bool isPlainText(std::string_view entry);

}  // namespace quelmo::lobby
