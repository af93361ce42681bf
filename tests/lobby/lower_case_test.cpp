#include "lobby/lower_case.h"

#include <gtest/gtest.h>

namespace quelmo::lobby {
namespace {

TEST(LowerCase, MapsEachCodePointByTheSimpleMapping) {
  const struct {
    const char* what;
    const char* text;
    const char* expected;
  } cases[] = {
      {"ASCII", "Hello WORLD 123_!", "hello world 123_!"},
      {"Latin-1", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x89 \xC3\x9F", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA9 \xC3\x9F"},
      {"multiplication sign is not a letter", "\xC3\x97", "\xC3\x97"},
      {"Latin Extended-A pairs", "\xC4\x80\xC5\x81\xC5\xB8", "\xC4\x81\xC5\x82\xC3\xBF"},  // Ā Ł Ÿ
      {"dotted capital I becomes a plain i", "\xC4\xB0", "i"},
      {"title-case digraph", "\xC7\x85\xC7\x84", "\xC7\x86\xC7\x86"},  // ǅ Ǆ -> ǆ ǆ
      {"Greek, sigma in every place", "\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83"},
      {"Cyrillic", "\xD0\x94\xD0\x9E\xD0\x9C \xD0\x81", "\xD0\xB4\xD0\xBE\xD0\xBC \xD1\x91"},
      {"capital sharp s", "\xE1\xBA\x9E", "\xC3\x9F"},
      {"a longer encoding", "\xC8\xBA", "\xE2\xB1\xA5"},  // Ⱥ -> ⱥ
      {"full-width", "\xEF\xBC\xA1\xEF\xBC\xBA", "\xEF\xBD\x81\xEF\xBD\x9A"},
      {"four-byte letters", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // U+10400
      {"already lower, marks and symbols", "\xC3\xA4\xCC\x81\xE2\x82\xAC", "\xC3\xA4\xCC\x81\xE2\x82\xAC"},
      {"invalid bytes pass through",
       "A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
      {"overlong form passes through",
       "\xC0\xC1"
       "A",
       "\xC0\xC1"
       "a"},
      {"encoded surrogate passes through", "\xED\xA0\x80Z", "\xED\xA0\x80z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lowerCaseUtf8(c.text), c.expected);
  }
}

TEST(LowerCase, TableAgreesWithTheMappingAtRangeEdges) {
  EXPECT_EQ(lowerCaseCodePoint(U'A'), U'a');
  EXPECT_EQ(lowerCaseCodePoint(U'@'), U'@');
  EXPECT_EQ(lowerCaseCodePoint(U'\u0100'), U'\u0101');
  EXPECT_EQ(lowerCaseCodePoint(U'\u0101'), U'\u0101');  // every other one in a stride-2 run
  EXPECT_EQ(lowerCaseCodePoint(U'\u0410'), U'\u0430');
  EXPECT_EQ(lowerCaseCodePoint(U'\u042F'), U'\u044F');
  EXPECT_EQ(lowerCaseCodePoint(U'\u0430'), U'\u0430');
  EXPECT_EQ(lowerCaseCodePoint(U'\u212A'), U'k');  // Kelvin sign
  EXPECT_EQ(lowerCaseCodePoint(U'\U0001E900'), U'\U0001E922');
  EXPECT_EQ(lowerCaseCodePoint(U'\U0010FFFF'), U'\U0010FFFF');
}

TEST(LowerCase, CountsCharactersAndChecksEncoding) {
  EXPECT_EQ(countCodePoints(""), 0u);
  EXPECT_EQ(countCodePoints("a\xC3\xA4\xE2\x82\xAC\xF0\x90\x90\xA8"), 4u);
  EXPECT_TRUE(isValidUtf8("a\xC3\xA4\xE2\x82\xAC"));
  EXPECT_FALSE(isValidUtf8("a\xC3"));
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));
  EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

}  // namespace
}  // namespace quelmo::lobby
