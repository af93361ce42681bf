#include "lobby/nickname_filter_cache.h"

#include <gtest/gtest.h>

namespace quelmo::lobby {
namespace {

TEST(NicknameFilterCache, BuildsOncePerListTextsAndReportsOnlyThen) {
  NicknameFilterCache cache(2);
  int reports = 0;
  const FilterProblemSink sink = [&](const FilterProblem&) { ++reports; };

  const auto a = cache.get("bad\nb(ad", "<", sink);
  EXPECT_EQ(cache.get("bad\nb(ad", "<", sink), a);
  EXPECT_EQ(cache.builds(), 1u);
  EXPECT_EQ(reports, 1);

  const auto b = cache.get("bad\nb(ad", "<>", sink);  // another restricted list is another filter
  EXPECT_NE(b, a);
  EXPECT_EQ(cache.get("bad\nb(ad", "<", sink), a);  // still held; a is now the most recent
  EXPECT_EQ(cache.builds(), 2u);

  cache.get("ugly", "", sink);  // evicts b, the least recently used
  EXPECT_EQ(cache.get("bad\nb(ad", "<", sink), a);
  EXPECT_NE(cache.get("bad\nb(ad", "<>", sink), b);
  EXPECT_EQ(cache.builds(), 4u);
  EXPECT_EQ(reports, 3);

  // A filter handed out outlives its eviction.
  EXPECT_EQ(b->filter("Bad", [](int lo, int) { return lo; }), "***");
}

}  // namespace
}  // namespace quelmo::lobby
