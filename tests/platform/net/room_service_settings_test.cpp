/*
 * Checks how room service settings are read from JSON, where that file is looked for, and how a
 * host and port given as text override them. The file cases write their text through writeFile()
 * and then look at either the values or the error message. The path and override cases need no
 * file.
 */
#include "platform/net/room_service_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/test_paths.h"

namespace quelmo::net {
namespace {

std::filesystem::path writeFile(const std::string& text) {
  auto file = testing::freshTestFolder() / "room-service.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before a
  // caller reads the path.
  std::ofstream(file) << text;
  return file;
}

TEST(RoomServiceSettings, AbsentFileMeansEmbedded) {
  // A missing file is a success with default values, not an error.
  auto settings = readRoomServiceSettings(testing::freshTestFolder() / "missing.json");
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_TRUE(settings->embedded);
  EXPECT_EQ(settings->appId, "quelmo");
}

TEST(RoomServiceSettings, ReadsEveryKey) {
  auto settings = readRoomServiceSettings(
      writeFile(R"({"address": "rooms.example.org", "port": 6000, "appId": "abc", "region": "eu"})"));
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_FALSE(settings->embedded);
  EXPECT_EQ(settings->address, "rooms.example.org");
  EXPECT_EQ(settings->port, 6000);
  EXPECT_EQ(settings->appId, "abc");
  EXPECT_EQ(settings->region, "eu");
  // The word "embedded" as the address selects the embedded service, even when a port is given
  // too.
  auto embedded = readRoomServiceSettings(writeFile(R"({"address": "embedded", "port": 6000})"));
  ASSERT_TRUE(embedded.ok());
  EXPECT_TRUE(embedded->embedded);
}

TEST(RoomServiceSettings, RefusesMalformedFilesNamingTheKey) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Each reason is a part of the expected message, found by substring. The quoted port shows that
  // text is not converted to a number, and the misspelt "adress" is deliberate: unknown keys are
  // refused, not ignored.
  const Case cases[] = {
      {"[1, 2]", "not a JSON object"},
      {"{nope", "not a JSON object"},
      {R"({"port": 0})", "\"port\" must be a port number 1..65535"},
      {R"({"port": 70000})", "\"port\" must be a port number 1..65535"},
      {R"({"port": "5055"})", "\"port\" must be a port number"},
      {R"({"address": 5})", "\"address\" must be a string"},
      {R"({"appId": ""})", "\"appId\" must not be empty"},
      {R"({"adress": "x"})", "\"adress\" is not a known key"},
  };
  for (const Case& c : cases) {
    auto settings = readRoomServiceSettings(writeFile(c.text));
    ASSERT_FALSE(settings.ok()) << c.text;
    EXPECT_NE(settings.error().find(c.reason), std::string::npos) << settings.error();
  }
}

TEST(RoomServiceSettings, PathFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv(), which may invalidate the pointer from getenv(). The pointer is later
  // used only to tell an unset variable from an empty one.
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(roomServiceSettingsPath(), std::filesystem::path("/tmp/cfg/quelmo/room-service.json"));
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(RoomServiceSettings, ServerOverrideTakesHostAndPort) {
  auto settings = overrideServerAddress(RoomServiceSettings{}, "10.0.0.2:5056");
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_FALSE(settings->embedded);
  EXPECT_EQ(settings->address, "10.0.0.2");
  EXPECT_EQ(settings->port, 5056);
  // In turn: no colon, no host, no port, a port below the range, one above it, and digits followed
  // by a letter.
  for (const char* bad : {"host", ":5055", "host:", "host:0", "host:65536", "host:12x"}) {
    EXPECT_FALSE(overrideServerAddress(RoomServiceSettings{}, bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace quelmo::net
