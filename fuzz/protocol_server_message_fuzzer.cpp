// Feeds arbitrary bytes to the decoder of messages a server sends. A decoded message must encode back to
// exactly the bytes it came from: every message has one encoding, so the decoder accepted nothing it
// should not have and dropped no field.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <span>

#include "protocol/message_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  auto decoded = quelmo::protocol::decodeServerMessage(bytes);
  if (!decoded.ok()) {
    if (decoded.error().empty()) std::abort();
    return 0;
  }
  auto encoded = quelmo::protocol::encodeMessage(decoded.value());
  if (!encoded.ok() || encoded.value().size() != size ||
      !std::equal(encoded.value().begin(), encoded.value().end(), data)) {
    std::abort();
  }
  return 0;
}
