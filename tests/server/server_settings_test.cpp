/*
 * Feeds JSON texts to parseServerSettings and checks the result: the fields when ok() holds, the
 * message of error() when it does not. Refusals are matched by a part of the message, so more text
 * may stand around the reason. The last test passes a path to loadServerSettings instead.
 */
#include "server/server_settings.h"

#include <gtest/gtest.h>

namespace quelmo::server {
namespace {

TEST(ServerSettings, ReadsKnownKeysOverTheDefaults) {
  auto s = parseServerSettings(R"({"port": 6000, "appIds": ["a", "b"], "maxBufferedCallsPerRoom": 10,
                                   "callsPerSecond": 12.5})");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->port, 6000);
  EXPECT_EQ(s->appIds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s->maxBufferedCallsPerRoom, 10u);
  EXPECT_DOUBLE_EQ(s->callsPerSecond, 12.5);
  // The text leaves maxRooms out, so it must keep the value of a default-made ServerSettings,
  // whatever that is.
  EXPECT_EQ(s->maxRooms, ServerSettings{}.maxRooms);
}

TEST(ServerSettings, RefusesBadFilesNamingTheKey) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Both bad ports lie outside the range but fail differently: 70000 breaks the upper bound, while
  // -1 does not count as a whole number.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "must be a JSON object"},
      {R"({"prot": 1})", "unknown key \"prot\""},
      {R"({"port": 70000})", "\"port\" must lie in 0..65535"},
      {R"({"port": -1})", "\"port\" must be a whole number"},
      {R"({"maxPlayersPerRoom": 0})", "\"maxPlayersPerRoom\" must lie in 1..255"},
      {R"({"callsPerSecond": 0})", "\"callsPerSecond\" must be a number above 0"},
      {R"({"appIds": "a"})", "\"appIds\" must be a list of strings"},
      {R"({"appIds": [""]})", "\"appIds\" must be a list of non-empty strings"},
      {R"({"bindAddress": 1})", "\"bindAddress\" must be a string"},
  };
  for (const Case& c : cases) {
    auto s = parseServerSettings(c.json);
    ASSERT_FALSE(s.ok()) << c.json;
    EXPECT_NE(s.error().find(c.reason), std::string::npos) << s.error();
  }
}

TEST(ServerSettings, MissingFileIsAnError) {
  auto s = loadServerSettings("/nonexistent/quelmo-server.json");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("cannot read /nonexistent/quelmo-server.json"), std::string::npos);
}

}  // namespace
}  // namespace quelmo::server
