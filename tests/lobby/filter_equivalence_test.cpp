// The filter against references built straight on PCRE2, on generated lists large enough to need
// several chunks: whatever the spread, the result is that of the single alternation.

#include <gtest/gtest.h>

#include "lobby/lower_case.h"
#include "lobby/nickname_filter.h"
#include "lobby/word_list.h"
#include "tests/lobby/filter_reference.h"

namespace quelmo::lobby {
namespace {

std::string joinLines(const std::vector<std::string>& entries, const char* lineEnd) {
  std::string text;
  for (const std::string& e : entries) text += e + lineEnd;
  return text;
}

std::vector<std::string> lowered(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (const std::string& e : entries) out.push_back(lowerCaseUtf8(removeLineControls(e)));
  return out;
}

int maskedCount(const std::vector<std::string>& results, const std::vector<std::string>& nicks) {
  int n = 0;
  for (std::size_t i = 0; i < nicks.size(); ++i) n += results[i] != nicks[i];
  return n;
}

TEST(FilterEquivalence, ListThatFitsOnePatternMatchesPcre2sOwnSubstitution) {
  std::vector<std::string> entries = testing::generatedEntries(2000, 11);
  // Upper case in the list, an empty entry and a blank line of a CRLF file ride along.
  entries[3] = "AbC";
  entries[10] = "\r";
  const std::string text = joinLines(entries, "\r\n");
  const std::vector<std::string> reference = lowered(entries);
  const std::vector<std::string> nicks = testing::generatedNicknames(entries, 400, 12);

  std::vector<std::string> expected;
  for (const std::string& nick : nicks) {
    const std::string low = lowerCaseUtf8(nick);
    const std::string ref = testing::substituteReference(reference, low);
    expected.push_back(ref == low ? nick : ref);
  }
  EXPECT_GT(maskedCount(expected, nicks), 100);

  const NicknameFilterSettings spreads[] = {
      {true, 48 * 1024}, {false, 48 * 1024}, {false, 2000}, {true, 300}};
  for (const NicknameFilterSettings& settings : spreads) {
    SCOPED_TRACE("literalIndex " + std::to_string(settings.literalIndex) + ", budget " +
                 std::to_string(settings.chunkBudget));
    const NicknameFilter filter(text, "", {}, settings);
    for (const FilterProblem& p : filter.problems()) ADD_FAILURE() << p.describe();
    if (settings.chunkBudget < 10000) {
      EXPECT_GT(filter.matcher().chunkCount(), 5u);
    }
    for (std::size_t i = 0; i < nicks.size(); ++i)
      EXPECT_EQ(filter.maskWords(nicks[i]), expected[i]) << nicks[i];
  }
}

TEST(FilterEquivalence, TenThousandEntriesMatchTheBruteForceReference) {
  const std::vector<std::string> entries = testing::generatedEntries(10000, 21);
  const std::string text = joinLines(entries, "\n");
  const testing::BruteForceReference reference(lowered(entries));
  const std::vector<std::string> nicks = testing::generatedNicknames(entries, 60, 22);

  std::vector<std::string> expected;
  for (const std::string& nick : nicks) {
    const std::string low = lowerCaseUtf8(nick);
    const std::string ref = reference.mask(low);
    expected.push_back(ref == low ? nick : ref);
  }
  EXPECT_GT(maskedCount(expected, nicks), 20);

  for (bool literalIndex : {true, false}) {
    SCOPED_TRACE("literalIndex " + std::to_string(literalIndex));
    const NicknameFilter filter(text, "", {}, {literalIndex, 48 * 1024});
    ASSERT_TRUE(filter.problems().empty());
    EXPECT_GT(filter.matcher().chunkCount(), 1u);
    for (std::size_t i = 0; i < nicks.size(); ++i)
      EXPECT_EQ(filter.maskWords(nicks[i]), expected[i]) << nicks[i];
  }
}

// A chunk whose alternatives give PCRE2 both a first code unit taken from a look-ahead and a required
// code unit: PCRE2 looks for the required unit only after the first one, which a look-ahead does not
// consume. The copy of "a?-" behind the '-' group's look-ahead, alone in its chunk, and an entry with its
// own look-ahead must still match a lone "-" and a lone "b" as the single alternation does.
TEST(FilterEquivalence, ChunksStartingWithALookAheadMatchLikeTheSinglePattern) {
  std::vector<std::string> entries{"a?-", "(?=b)a?b"};
  for (int i = 0; i < 140; ++i) entries.push_back("q" + std::to_string(i) + "+");  // enough to group
  const std::vector<std::string> reference = lowered(entries);
  const NicknameFilterSettings spreads[] = {{true, 48 * 1024}, {true, 1}, {false, 1}};
  for (const NicknameFilterSettings& settings : spreads) {
    SCOPED_TRACE("budget " + std::to_string(settings.chunkBudget));
    const NicknameFilter filter(joinLines(entries, "\n"), "", {}, settings);
    ASSERT_TRUE(filter.problems().empty());
    for (const char* nick : {"b-c", "x a- y", "aa-b", "b", "ab b", "q7 b-c"}) {
      const std::string low = lowerCaseUtf8(nick);
      const std::string ref = testing::substituteReference(reference, low);
      EXPECT_EQ(filter.maskWords(nick), ref == low ? std::string(nick) : ref) << nick;
    }
    EXPECT_EQ(filter.maskWords("b-c"), "**c");
  }
}

TEST(FilterEquivalence, BruteForceReferenceAgreesWithSubstitution) {
  // The slow reference is itself checked against PCRE2's substitution where both apply.
  const std::vector<std::string> entries = lowered(testing::generatedEntries(300, 31));
  const testing::BruteForceReference brute(entries);
  for (const std::string& nick : testing::generatedNicknames(entries, 200, 32)) {
    const std::string low = lowerCaseUtf8(nick);
    EXPECT_EQ(brute.mask(low), testing::substituteReference(entries, low)) << nick;
  }
}

}  // namespace
}  // namespace quelmo::lobby
