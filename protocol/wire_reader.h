#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quelmo::protocol {

// What a decoded string may hold beyond being valid UTF-8.
enum class TextRule : uint8_t {
  Any,    // any valid UTF-8
  Label,  // valid UTF-8 without control characters (names, paths, versions)
};

// Little-endian reader over untrusted bytes. Every read checks the bytes left first; the first failure
// is kept as the reason (naming the field and the offset) and every later read fails too, so a decoder
// can read a whole message and check once.
class WireReader {
 public:
  explicit WireReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  size_t offset() const { return offset_; }
  size_t remaining() const { return bytes_.size() - offset_; }

  bool u8(uint8_t& out, std::string_view what);
  bool u16(uint16_t& out, std::string_view what);
  bool u32(uint32_t& out, std::string_view what);
  bool i32(int32_t& out, std::string_view what);
  bool i64(int64_t& out, std::string_view what);
  bool u64(uint64_t& out, std::string_view what);
  // Refuses NaN and infinities: no peer should ever have to simulate with them.
  bool f32(float& out, std::string_view what);
  // Only 0 and 1, so that every message has exactly one encoding.
  bool boolean(bool& out, std::string_view what);
  // A u16 byte length, then the bytes; refuses more than maxBytes and invalid UTF-8.
  bool text(std::string& out, size_t maxBytes, TextRule rule, std::string_view what);
  // A u8 item count; refuses more than maxItems, and more items than the bytes left could hold at
  // minItemBytes each, before anything is allocated.
  bool count(size_t& out, size_t maxItems, size_t minItemBytes, std::string_view what);

  // Records a failure (the first one wins). Always returns false.
  bool fail(std::string_view what, std::string_view problem);
  // Fails when bytes are left over.
  bool expectEnd();

 private:
  bool take(size_t n, std::string_view what, const uint8_t*& at);

  std::span<const uint8_t> bytes_;
  size_t offset_ = 0;
  std::string reason_;
};

// True when text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view text);
// True when text is valid UTF-8 without C0/C1 control characters or DEL.
bool isLabelText(std::string_view text);

}  // namespace quelmo::protocol
