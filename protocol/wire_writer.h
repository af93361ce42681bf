#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quelmo::protocol {

// Little-endian writer, the mirror of WireReader. Lengths and counts that exceed the wire's bounds are
// the caller's bug; the message encoder checks them before it writes.
class WireWriter {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void i64(int64_t v);
  void u64(uint64_t v) { i64(static_cast<int64_t>(v)); }
  void f32(float v);
  void boolean(bool v) { u8(v ? 1 : 0); }
  void text(std::string_view v);  // u16 length + bytes

  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t>& bytes() { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace quelmo::protocol
