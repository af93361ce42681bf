#pragma once

// Lower-casing of UTF-8 text by code point, the same on every machine: the simple (one-to-one) lower-case
// mapping of the Unicode character database, built in (lower_case_table.cpp), never the process locale.
// Full mappings that would change the number of characters (U+0130 to "i" plus a combining dot) are not
// used; U+0130 becomes a plain "i". Bytes that are not valid UTF-8 pass through unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelmo::lobby {

// The lower-case form of `text`; allocates the result only.
std::string lowerCaseUtf8(std::string_view text);

// The lower-case form of one code point (the code point itself when it has none).
char32_t lowerCaseCodePoint(char32_t c);

// True when all of `text` is valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// Number of characters of valid UTF-8 text (bytes that start a sequence).
std::size_t countCodePoints(std::string_view utf8);

namespace detail {
// Code points first..last (every `stride`-th one) map to themselves plus `delta`.
struct LowerCaseRange {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::uint32_t stride;
};
extern const LowerCaseRange kLowerCaseRanges[];
extern const std::size_t kLowerCaseRangeCount;
}  // namespace detail

}  // namespace quelmo::lobby
