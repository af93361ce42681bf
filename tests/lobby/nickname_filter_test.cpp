#include "lobby/nickname_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quelmo::lobby {
namespace {

// Records every draw and answers from a fixed sequence, so tests can see how many draws were made.
struct RecordingRandom {
  RecordingRandom() = default;
  explicit RecordingRandom(std::vector<int> a) : answers(std::move(a)) {}
  std::vector<int> answers;
  std::vector<std::pair<int, int>> calls;
  RandomRange source() {
    return [this](int lo, int hi) {
      calls.emplace_back(lo, hi);
      return answers.empty() ? lo : answers[(calls.size() - 1) % answers.size()];
    };
  }
};

struct NamedSettings {
  const char* name;
  NicknameFilterSettings settings;
};
void PrintTo(const NamedSettings& s, std::ostream* os) {
  *os << s.name;
}

// Every case must come out the same however the entries are spread: one pattern, a pattern per entry,
// with and without the table of plain entries.
class NicknameFilterTest : public ::testing::TestWithParam<NamedSettings> {
 protected:
  NicknameFilter make(std::string_view words, std::string_view symbols = "") {
    return NicknameFilter(words, symbols, {}, GetParam().settings);
  }
  std::string run(std::string_view words, std::string_view nick, std::string_view symbols = "") {
    RecordingRandom random;
    return make(words, symbols).filter(nick, random.source());
  }
};

struct MaskCase {
  const char* what;
  const char* words;
  const char* nick;
  const char* expected;
};

TEST_P(NicknameFilterTest, MasksForbiddenWordsAsTheSingleAlternationWould) {
  const MaskCase cases[] = {
      {"no forbidden word keeps capitals", "bad\nugly", "HappyPlayer", "HappyPlayer"},
      {"a forbidden word lower-cases all and masks it", "bad", "My Bad Name", "my *** name"},
      {"not delimited: unchanged", "bad", "MyBadName", "MyBadName"},
      {"upper-case nickname", "bad", "BAD", "***"},
      {"upper-case entry", "BAD", "so bad", "so ***"},
      {"underscore and digits are word characters", "bad", "bad_guy bad1 1bad", "bad_guy bad1 1bad"},
      {"punctuation delimits", "bad", "bad-guy(bad)", "***-guy(***)"},
      {"whole words only", "bad", "badge abad", "badge abad"},
      {"several entries", "bad\nugly", "Bad and UGLY", "*** and ****"},
      {"touching matches", "bad", "bad bad.bad", "*** ***.***"},
      {"an entry with a space", "bad guy", "A Bad Guy", "a *******"},
      {"a character class", "b[a@]d", "B@d boy", "*** boy"},
      {"a repeat", "u+gly", "uuugly", "******"},
      {"an inner alternation", "da(?:rn|mn)", "damn, darn", "****, ****"},
      {"first entry wins at one place, even if shorter", "ab\nab cd", "ab cd", "** cd"},
      {"a longer first entry wins", "ab cd\nab", "ab cd", "*****"},
      {"the leftmost match wins over list order", "b c\na b", "a b c", "*** c"},
      {"no overlap: the scan goes on after a match", "ab cd\ncd ef", "ab cd ef", "***** ef"},
      {"a pattern entry ahead of a plain one", "ba[d]\nbad guy", "bad guy", "*** guy"},
      {"a plain entry ahead of a pattern", "bad guy\nba[d]", "bad guy", "*******"},
      {"an entry with its own alternation", "zz|bad\nbad guy", "bad guy", "*** guy"},
      {"a '|' inside a class is no alternation", "b[|a]d\nbad guy", "b|d guy", "*** guy"},
      {"a pattern entry beyond ASCII", "\xC3\xA4+rger\nbad", "\xC3\x84\xC3\xA4rger", "******"},
      {"an entry that also matches empty", "x*\nbad", "Bad", "***"},
      {"empty lines", "\n\nbad\n\n", "Bad", "***"},
      {"lines with carriage returns", "bad\r\nugly\r\n\r\n", "Ugly Bad", "**** ***"},
      {"tabs are removed", "\tba\td\t", "bad", "***"},
      {"an empty list masks nothing", "", "Bad Name", "Bad Name"},
      {"a list of blank lines masks nothing", "\n\r\n\t\n", "Bad Name", "Bad Name"},
      {"UTF-8: masks characters, not bytes", "\xC3\xA4rger",
       "Gro\xC3\x9F"
       "er \xC3\x84RGER",
       "gro\xC3\x9F"
       "er *****"},
      {"UTF-8: letters beyond ASCII are word characters", "bad",
       "\xC3\xBC"
       "bad bad\xC3\xA9",
       "\xC3\xBC"
       "bad bad\xC3\xA9"},
      {"UTF-8: Cyrillic", "\xD0\xB4\xD1\x83\xD1\x80\xD0\xB0\xD0\xBA",
       "\xD1\x82\xD1\x8B \xD0\x94\xD0\xA3\xD0\xA0\xD0\x90\xD0\x9A", "\xD1\x82\xD1\x8B *****"},
      {"invalid bytes never match and do not stop the scan", "bad",
       "\xFF"
       "bad \xFF bad",
       "\xFF"
       "*** \xFF ***"},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.words, c.nick), c.expected);
  }
}

TEST_P(NicknameFilterTest, RestrictedSymbolOverridesMaskingWithOneDrawPerEntryFound) {
  const NicknameFilter filter = make("bad", "<\n>\n@\nhttp");
  struct Case {
    const char* nick;
    std::size_t draws;
    const char* expected;
  } cases[] = {
      {"Bad Name", 0, "*** name"},
      {"a<b", 1, "Restricted Nick7"},
      {"Bad<", 1, "Restricted Nick7"},    // masking ran, then the symbol replaced it
      {"<tag>", 2, "Restricted Nick42"},  // the later entry draws again and wins
      {"<@>", 3, "Restricted Nick98"},
      {"HTTP", 0, "HTTP"},  // exact, case-sensitive
      {"see http://x", 1, "Restricted Nick7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nick);
    RecordingRandom random({7, 42, 98});
    EXPECT_EQ(filter.filter(c.nick, random.source()), c.expected);
    ASSERT_EQ(random.calls.size(), c.draws);
    for (const auto& call : random.calls) EXPECT_EQ(call, std::make_pair(0, 98));
  }
}

TEST_P(NicknameFilterTest, RestrictedListWithCarriageReturns) {
  const NicknameFilter filter = make("", "<\r\n\r\n>\r\n");
  RecordingRandom random({5});
  EXPECT_EQ(filter.filter("x>", random.source()), "Restricted Nick5");
  // The blank line of the two-character line ends restricts nobody.
  EXPECT_EQ(filter.filter("Plain", random.source()), "Plain");
  EXPECT_EQ(random.calls.size(), 1u);
  EXPECT_EQ(filter.restrictedSymbols(), (std::vector<std::string>{"<\r", "\r", ">\r"}));
}

TEST_P(NicknameFilterTest, BadEntriesAreReportedWithTheirLinesAndTheRestStillFilters) {
  std::vector<FilterProblem> reported;
  const std::string words =
      "bad\n"          // 1
      "b(ad\n"         // 2: invalid alone
      "ugly\n"         // 3
      "(a)\\1\n"       // 4: numbered reference
      "(?i)x\n"        // 5: option setting that would leak
      "\n"             // 6: empty
      "(?<n>aa)\n"     // 7
      "(?<n>cc)\n"     // 8: the name is taken
      "(wo\n"          // 9: valid only with line 10
      "rd)\n"          // 10
      ")|(\n"          // 11: would break the alternation open
      "(?x:a #)\n"     // 12: the comment would swallow the rest of the pattern
      "[\\1]\n"        // 13: an octal escape in a class, fine
      "\\\\1\n"        // 14: an escaped backslash and a digit, fine
      "(b)\\g{-1}\n";  // 15: a relative reference, fine
  const NicknameFilter filter(
      words, "", [&](const FilterProblem& p) { reported.push_back(p); }, GetParam().settings);

  std::vector<int> lines;
  for (const FilterProblem& p : filter.problems()) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{2, 4, 5, 8, 9, 10, 11, 12}));
  ASSERT_EQ(reported.size(), filter.problems().size());
  for (std::size_t i = 0; i < reported.size(); ++i)
    EXPECT_EQ(reported[i].describe(), filter.problems()[i].describe());

  EXPECT_EQ(filter.problems()[0].entry, "b(ad");
  EXPECT_EQ(filter.problems()[0].describe(),
            "forbidden-word list line 2 \"b(ad\": missing closing parenthesis at offset 4; left out");
  EXPECT_NE(filter.problems()[1].message.find("by its number"), std::string::npos);
  EXPECT_NE(filter.problems()[3].message.find("already used on line 7"), std::string::npos);

  RecordingRandom random;
  EXPECT_EQ(filter.filter("Bad Ugly AA cc \x01 x\\1 Bb", random.source()), "*** **** ** cc \x01 x** **");
}

TEST_P(NicknameFilterTest, KeepsTheListsAndTheSinglePatternForDisplay) {
  const NicknameFilter filter = make("Bad\r\n\n\tugly\r\n", "<\n");
  EXPECT_EQ(filter.words(), (std::vector<std::string>{"Bad\r", "\tugly\r"}));
  EXPECT_EQ(filter.restrictedSymbols(), (std::vector<std::string>{"<"}));
  EXPECT_EQ(filter.pattern(), "\\b(?:Bad|ugly)\\b");
  EXPECT_EQ(make("").pattern(), "\\b(?:)\\b");
}

TEST_P(NicknameFilterTest, MaskWordsLeavesTextWithoutForbiddenWordsAsItIs) {
  const NicknameFilter filter = make("bad");
  EXPECT_EQ(filter.maskWords("Hello There"), "Hello There");
  EXPECT_EQ(filter.maskWords("Not BAD at all"), "not *** at all");
}

TEST(NicknameFilter, AnEntryThatBacktracksWithoutEndIsReportedWhileTheOthersStillMask) {
  // Nested repeats that fail only at the end: the engine gives up at its match limit.
  const NicknameFilter filter("(?:a+)+b\nbad", "", {}, {true, 48 * 1024});
  std::vector<std::string> errors;
  const std::string nick = std::string(40, 'a') + " bad";
  EXPECT_EQ(filter.maskWords(nick, [&](const std::string& e) { errors.push_back(e); }),
            std::string(40, 'a') + " ***");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("match limit"), std::string::npos) << errors[0];
}

TEST(NicknameFilter, NeedsARandomSource) {
  const NicknameFilter filter("", "<");
  EXPECT_THROW(filter.filter("a<", RandomRange{}), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Spreads, NicknameFilterTest,
                         ::testing::Values(NamedSettings{"OnePatternAndTable", {true, 48 * 1024}},
                                           NamedSettings{"OnePattern", {false, 48 * 1024}},
                                           NamedSettings{"PatternPerEntry", {false, 1}},
                                           NamedSettings{"PatternPerEntryAndTable", {true, 1}}),
                         [](const ::testing::TestParamInfo<NamedSettings>& info) { return info.param.name; });

}  // namespace
}  // namespace quelmo::lobby
