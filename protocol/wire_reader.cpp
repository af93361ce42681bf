/*
 * Decodes little-endian fields from a byte span by moving a single offset forward. Reads end up in
 * take(), which checks the bounds and advances; the wider numbers are built on u32(), and text()
 * joins a u16() length to a take(). Checks on a value run after its bytes are consumed, so those
 * paths step the offset back before fail(), which records the current position. An output is
 * assigned only when its whole read has succeeded.
 */
#include "protocol/wire_reader.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace quelmo::protocol {

// ok() tests for an empty reason_, and the fixed ": " keeps the text non-empty even if both
// arguments are empty.
bool WireReader::fail(std::string_view what, std::string_view problem) {
  if (reason_.empty()) {
    reason_.append(what)
        .append(": ")
        .append(problem)
        .append(" (at byte ")
        .append(std::to_string(offset_))
        .append(")");
  }
  return false;
}

bool WireReader::take(size_t n, std::string_view what, const uint8_t*& at) {
  if (!ok()) return false;
  // Comparing with remaining() instead of computing offset_ + n keeps a huge n from wrapping past
  // the check. A refused read leaves the offset where it was.
  if (n > remaining()) {
    return fail(what, "needs " + std::to_string(n) + " bytes, " + std::to_string(remaining()) + " left");
  }
  at = bytes_.data() + offset_;
  offset_ += n;
  return true;
}

bool WireReader::u8(uint8_t& out, std::string_view what) {
  const uint8_t* at = nullptr;
  if (!take(1, what, at)) return false;
  out = at[0];
  return true;
}

bool WireReader::u16(uint16_t& out, std::string_view what) {
  const uint8_t* at = nullptr;
  if (!take(2, what, at)) return false;
  out = static_cast<uint16_t>(at[0] | (at[1] << 8));
  return true;
}

bool WireReader::u32(uint32_t& out, std::string_view what) {
  const uint8_t* at = nullptr;
  if (!take(4, what, at)) return false;
  // Widening before the shift matters for the top byte: at[3] << 24 as a signed int could reach
  // the sign bit.
  out = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
        static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
  return true;
}

bool WireReader::i32(int32_t& out, std::string_view what) {
  uint32_t raw = 0;
  if (!u32(raw, what)) return false;
  out = static_cast<int32_t>(raw);
  return true;
}

bool WireReader::i64(int64_t& out, std::string_view what) {
  uint32_t low = 0, high = 0;
  // The low word comes first on the wire, so these two reads must stay in this order.
  if (!u32(low, what) || !u32(high, what)) return false;
  out = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
  return true;
}

bool WireReader::u64(uint64_t& out, std::string_view what) {
  int64_t raw = 0;
  if (!i64(raw, what)) return false;
  out = static_cast<uint64_t>(raw);
  return true;
}

bool WireReader::f32(float& out, std::string_view what) {
  uint32_t raw = 0;
  if (!u32(raw, what)) return false;
  float value = std::bit_cast<float>(raw);
  if (!std::isfinite(value)) {
    offset_ -= 4;
    return fail(what, "is not a finite number");
  }
  out = value;
  return true;
}

bool WireReader::boolean(bool& out, std::string_view what) {
  uint8_t raw = 0;
  if (!u8(raw, what)) return false;
  if (raw > 1) {
    offset_ -= 1;
    return fail(what, "is " + std::to_string(raw) + ", not 0 or 1");
  }
  out = raw == 1;
  return true;
}

bool WireReader::text(std::string& out, size_t maxBytes, TextRule rule, std::string_view what) {
  uint16_t length = 0;
  if (!u16(length, what)) return false;
  if (length > maxBytes) {
    offset_ -= 2;
    return fail(what, "is " + std::to_string(length) + " bytes long, at most " + std::to_string(maxBytes) +
                          " allowed");
  }
  const uint8_t* at = nullptr;
  if (!take(length, what, at)) return false;
  std::string_view view(reinterpret_cast<const char*>(at), length);
  if (!isValidUtf8(view)) {
    // This rewinds to the first byte of the text, whereas the length check above rewinds to the
    // length prefix.
    offset_ -= length;
    return fail(what, "is not valid UTF-8");
  }
  if (rule == TextRule::Label && !isLabelText(view)) {
    offset_ -= length;
    return fail(what, "contains a control character");
  }
  out.assign(view);
  return true;
}

bool WireReader::count(size_t& out, size_t maxItems, size_t minItemBytes, std::string_view what) {
  uint8_t n = 0;
  if (!u8(n, what)) return false;
  if (n > maxItems) {
    offset_ -= 1;
    return fail(what,
                "has " + std::to_string(n) + " items, at most " + std::to_string(maxItems) + " allowed");
  }
  // Dividing avoids a product that could overflow: with 39 bytes left and 4 per item, 39 / 4 = 9,
  // so a count of 10 is refused and 9 passes.
  if (size_t left = remaining(); minItemBytes > 0 && n > left / minItemBytes) {
    offset_ -= 1;
    return fail(
        what, "claims " + std::to_string(n) + " items but only " + std::to_string(left) + " bytes are left");
  }
  out = n;
  return true;
}

bool WireReader::expectEnd() {
  if (!ok()) return false;
  if (remaining() != 0)
    return fail("message", std::to_string(remaining()) + " bytes left over after the last field");
  return true;
}

bool isValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The sequence needs extra + 1 bytes from i, so a text cut off mid-character stops here before
    // the loop reads past its end.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<uint8_t>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = cp << 6 | (cc & 0x3F);
    }
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // The minimum is indexed by continuation count and rejects overlong forms: C0 AF decodes to
    // 0x2F, below 0x80.
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool isLabelText(std::string_view text) {
  // Validating first guarantees that C2 is followed by a byte in 80..BF, so the loop below needs
  // only the upper bound.
  if (!isValidUtf8(text)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) < 0xA0) return false;
  }
  return true;
}

}  // namespace quelmo::protocol
