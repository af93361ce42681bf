/*
 * Checks the text rules of the protocol and how a reader reports bad input: it keeps the first
 * error, with field and position, and refuses all later reads.
 */
#include "protocol/wire_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelmo::protocol {
namespace {

TEST(Utf8, AcceptsWellFormedAndRejectsTheRest) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9t\xC3\xA9", true},  // été
      {"\xE2\x82\xAC", true},       // euro sign
      {"\xF0\x9F\x9A\x81", true},   // a four-byte code point
      {"\xC3", false},              // truncated
      {"\xC0\xAF", false},          // overlong slash
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // surrogate half
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},              // stray continuation byte
      {"ab\xFF", false},
  };
  // Prints only the length on failure, as the text itself may not be valid UTF-8.
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << "text bytes: " << c.text.size();
}

TEST(Utf8, LabelsRefuseControlCharacters) {
  EXPECT_TRUE(isLabelText("Player 42"));
  // U+00A0 is the first code point past the C1 controls; U+0085 below lies among them, although
  // its bytes are well formed.
  EXPECT_TRUE(isLabelText("\xC2\xA0nbsp"));
  EXPECT_FALSE(isLabelText("tab\there"));
  EXPECT_FALSE(isLabelText("new\nline"));
  EXPECT_FALSE(isLabelText("del\x7F"));
  EXPECT_FALSE(isLabelText("c1\xC2\x85"));
}

TEST(WireReader, KeepsTheFirstFailureAndFailsEverythingAfter) {
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03};
  WireReader reader(bytes);
  uint16_t a = 0;
  uint32_t b = 0;
  uint8_t c = 0;
  EXPECT_TRUE(reader.u16(a, "a"));
  // The low byte comes first: 0x01, 0x02 reads as 0x0201.
  EXPECT_EQ(a, 0x0201);
  EXPECT_FALSE(reader.u32(b, "b"));
  EXPECT_FALSE(reader.u8(c, "c"));  // a byte is left, but the reader has already failed
  EXPECT_EQ(reader.reason(), "b: needs 4 bytes, 1 left (at byte 2)");
}

TEST(WireReader, CountIsCheckedAgainstTheBytesLeftBeforeAllocating) {
  const std::vector<uint8_t> bytes = {200, 0, 0, 0, 0};
  WireReader reader(bytes);
  size_t n = 0;
  // The count of 200 is within the limit of 255, but 200 items of 4 bytes need 800 and only 4
  // remain.
  EXPECT_FALSE(reader.count(n, 255, 4, "ids"));
  EXPECT_EQ(reader.reason(), "ids: claims 200 items but only 4 bytes are left (at byte 0)");
}

}  // namespace
}  // namespace quelmo::protocol
