// Arbitrary bytes as a message from a client.
#include "fuzz/protocol_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quelmo::fuzz::checkRoundTrip(quelmo::protocol::decodeClientMessage, data, size);
}
