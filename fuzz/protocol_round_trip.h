#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "protocol/message_codec.h"

namespace quelmo::fuzz {

// Feeds bytes to a decoder. A rejection must give a reason; a decoded message must encode back to
// exactly the bytes it came from: every message has one encoding, so the decoder accepted nothing it
// should not have and dropped no field. Anything else aborts, which the fuzzer reports.
template <class Decoder>
int checkRoundTrip(Decoder decode, const uint8_t* data, size_t size) {
  auto decoded = decode(std::span<const uint8_t>(data, size));
  if (!decoded.ok()) {
    if (decoded.error().empty()) std::abort();
    return 0;
  }
  auto encoded = protocol::encodeMessage(decoded.value());
  if (!encoded.ok() || encoded.value().size() != size ||
      !std::equal(encoded.value().begin(), encoded.value().end(), data)) {
    std::abort();
  }
  return 0;
}

}  // namespace quelmo::fuzz
