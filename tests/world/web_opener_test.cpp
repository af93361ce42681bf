#include "world/web_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quelmo::world {
namespace {

TEST(WebOpener, OnlyHttpAndHttpsAddressesPass) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://example.org/page?a=1", true},
      {"http://example.org", true},
      {"HTTPS://Example.org", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"https://", false},
      {"https:///path", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--help", false},
      {"-https://example.org", false},
      {"example.org", false},
  };
  for (const Case& c : cases) {
    const std::string why = checkWebAddress(c.url);
    EXPECT_EQ(why.empty(), c.ok) << c.url << ": " << why;
  }
}

TEST(WebOpener, RefusedAddressStartsNothing) {
  std::string error;
  // A program that would fail loudly if it were started.
  EXPECT_FALSE(openWebAddress("file:///tmp; touch /tmp/x", error, "false"));
  EXPECT_NE(error.find("not an http or https address"), std::string::npos) << error;
}

TEST(WebOpener, StartsTheOpenerWithoutAShell) {
  std::string error;
  // "true" takes the address as its argument and ends: the address reaches no shell.
  EXPECT_TRUE(openWebAddress("https://example.org/;id;$(id)`id`", error, "true")) << error;
  EXPECT_FALSE(openWebAddress("https://example.org", error, "quelmo-no-such-opener"));
  EXPECT_NE(error.find("quelmo-no-such-opener"), std::string::npos) << error;
}

// The opener can last as long as the browser it starts. Here it waits on a FIFO that only this test
// writes after the call has returned: a call that waited for the opener would block until the
// opener's own 20 s limit, and then find it finished.
TEST(WebOpener, DoesNotWaitForTheOpenerToEnd) {
  std::string dirTemplate = ::testing::TempDir() + "quelmo-opener-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const std::filesystem::path dir = dirTemplate;
  const std::filesystem::path fifo = dir / "go";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path opener = dir / "opener";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir / "address").string()
                        << "'\ntimeout 20 sh -c \"read x < '" << fifo.string() << "'\"\ntouch '"
                        << (dir / "done").string() << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

  std::string error;
  ASSERT_TRUE(openWebAddress("https://example.org/page", error, opener.string())) << error;
  const bool waited = std::filesystem::exists(dir / "done");
  EXPECT_FALSE(waited) << "the call waited for the opener to end";
  if (!waited) {
    std::ofstream(fifo) << "\n";  // opens once the opener reads, and lets it end
  }
  std::ifstream address(dir / "address");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(address), {}), "https://example.org/page");
}

}  // namespace
}  // namespace quelmo::world
