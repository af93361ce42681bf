/*
 * Appends numbers low byte first to one growing buffer, so call order is field order.
 */
#include "protocol/wire_writer.h"

#include <bit>

namespace quelmo::protocol {

void WireWriter::u16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void WireWriter::u32(uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
}

void WireWriter::i64(int64_t v) {
  auto raw = static_cast<uint64_t>(v);
  u32(static_cast<uint32_t>(raw));
  u32(static_cast<uint32_t>(raw >> 32));
}

void WireWriter::f32(float v) {
  u32(std::bit_cast<uint32_t>(v));
}

// The length prefix has 16 bits, so v must not exceed 65535 bytes.
void WireWriter::text(std::string_view v) {
  u16(static_cast<uint16_t>(v.size()));
  bytes_.insert(bytes_.end(), v.begin(), v.end());
}

}  // namespace quelmo::protocol
