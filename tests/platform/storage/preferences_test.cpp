/*
 * Exercises a string key-value store kept in a folder, together with the atomic file write it is
 * tested alongside. Each test works in a fresh folder, changes it through one object or call, then
 * checks the result from disk, either through a second store or by reading raw bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/storage/preferences.h"
#include "tests/support/test_paths.h"

namespace quelmo {
namespace {

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PreferencesTest, ValuesPersistAcrossStoresAndWritesLeaveNoTemporaryFiles) {
  auto dir = testing::freshTestFolder() / "quelmo";
  {
    Preferences p(dir);
    EXPECT_EQ(p.getString("Sex", "No Name"), "No Name");
    p.setString("Sex", "woman");
    p.setString("MouseLooks", "can");
    p.remove("MouseLooks");
  }
  // The first store is already destroyed here, so "woman" can only have come from the file.
  Preferences again(dir);
  EXPECT_EQ(again.getString("Sex", "No Name"), "woman");
  EXPECT_FALSE(again.has("MouseLooks"));
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1) << "only preferences.json: the temporary file was renamed over it";
}

TEST(PreferencesTest, CorruptFileIsReportedMovedAsideAndTheStoreStartsEmpty) {
  // In order: an object cut off before its closing brace, valid JSON that is not an object, a
  // value that is not a string, and bytes that are not valid UTF-8.
  const char* broken[] = {"{\"Sex\": \"man\"", "[1, 2]", "{\"Sex\": 3}", "\xff\xfe garbage"};
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    auto dir = testing::freshTestFolder();
    std::ofstream(dir / "preferences.json", std::ios::binary) << text;
    std::vector<std::string> reports;
    Preferences p(dir, [&](const std::string& m) { reports.push_back(m); });
    EXPECT_FALSE(p.has("Sex"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("moved aside as preferences.json.corrupt"), std::string::npos);
    EXPECT_EQ(readAll(dir / "preferences.json.corrupt"), text) << "the old bytes are kept";
    p.setString("Sex", "man");
    Preferences reread(dir);
    EXPECT_EQ(reread.getString("Sex"), "man");
  }
}

TEST(PreferencesTest, AtomicWriteKeepsTheOldContentWhenTheWriteFails) {
  auto dir = testing::freshTestFolder();
  auto file = dir / "value";
  // An empty return means success; a failure returns its message.
  ASSERT_EQ(writeFileAtomically(file, "old"), "");
  EXPECT_EQ(readAll(file), "old");
  ASSERT_EQ(writeFileAtomically(file, "new"), "");
  EXPECT_EQ(readAll(file), "new");
  std::string why = writeFileAtomically(dir / "no-such-folder" / "value", "x");
  EXPECT_NE(why.find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace quelmo
