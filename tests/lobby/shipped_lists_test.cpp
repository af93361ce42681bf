// The word lists the lobby scene ships: every entry must take part, and they must filter as meant.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lobby/nickname_filter.h"
#include "tests/support/test_paths.h"

namespace quelmo::lobby {
namespace {

std::string readList(const char* name) {
  const auto path = quelmo::testing::sourceContentFolder() / "resources" / "lists" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShippedLists, EveryEntryCompilesAndTheListsFilter) {
  const NicknameFilter filter(readList("forbiddenWords.txt"), readList("restrictedSymbols.txt"));
  for (const FilterProblem& p : filter.problems()) ADD_FAILURE() << p.describe();
  EXPECT_GE(filter.words().size(), 50u);
  EXPECT_LE(filter.words().size(), 200u);

  const auto draw = [](int lo, int) { return lo; };
  const struct {
    const char* nick;
    const char* expected;
  } cases[] = {
      {"CoolPilot", "CoolPilot"},           {"Scunthorpe", "Scunthorpe"},  // whole words only
      {"Big Idiot", "big *****"},           {"Sh1t Happens", "**** happens"},
      {"FUUUCK off", "****** off"},         {"Fuck Off", "********"},
      {"son of a bitch", "**************"}, {"<b>Bold</b>", "Restricted Nick0"},
      {"me@home", "Restricted Nick0"},      {"www.example.org", "Restricted Nick0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nick);
    EXPECT_EQ(filter.filter(c.nick, draw), c.expected);
  }
}

}  // namespace
}  // namespace quelmo::lobby
