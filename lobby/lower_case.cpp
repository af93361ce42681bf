/*
 * Lower-cases UTF-8 by decoding one sequence at a time, mapping the code point through a sorted
 * range table and encoding the result again. ASCII skips both the decoder and the table. The
 * decoder's return value of 0 marks an invalid byte: lower-casing copies that byte and goes on
 * with the next one, while the validity check stops there.
 */
#include "lobby/lower_case.h"

#include <algorithm>
#include <span>

namespace quelmo::lobby {

namespace {

// Decodes the sequence at text[i]; returns its length, or 0 when it is not valid UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included), so the caller copies that byte as it is.
std::size_t decode(std::string_view text, std::size_t i, char32_t& out) {
  // Goes through unsigned char because plain char may be signed, which would break the comparisons
  // and shifts below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this also keeps the loop below within
  // bounds.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 84 gives 3, then (3 << 6) | 4 = 0xC4.
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // `minimum` catches overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return length;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char32_t lowerCaseCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  const std::span<const detail::LowerCaseRange> ranges(detail::kLowerCaseRanges,
                                                       detail::kLowerCaseRangeCount);
  // The last range that starts at or before c.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t value, const detail::LowerCaseRange& r) { return value < r.first; });
  // Every range starts past c, so there is no earlier one to step back to.
  if (it == ranges.begin()) return c;
  --it;
  // With first 0x100 and stride 2, 0x102 is mapped, but 0x103 leaves remainder 1 and stays as it
  // is.
  if (c > it->last || (c - it->first) % it->stride != 0) return c;
  // Signed arithmetic, since the delta may be negative.
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + it->delta);
}

std::string lowerCaseUtf8(std::string_view text) {
  std::string out;
  // Only a first estimate: a mapping can change the byte length, as U+0130 (two bytes) to "i"
  // (one).
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = decode(text, i, c);
    if (length == 0) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    encode(lowerCaseCodePoint(c), out);
    i += length;
  }
  return out;
}

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  char32_t c = 0;
  while (i < text.size()) {
    const std::size_t length = decode(text, i, c);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::size_t countCodePoints(std::string_view utf8) {
  // Continuation bytes have the form 10xxxxxx and are not counted.
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }));
}

}  // namespace quelmo::lobby
