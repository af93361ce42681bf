#include "world/web_opener.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quelmo::world
