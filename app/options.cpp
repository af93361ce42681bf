/*
 * Turns the command line into Options, with CLI11 doing the parsing and the simple range checks.
 * Most options are written straight into the caller's struct, while the size, watches and
 * screenshots are gathered as text and converted after the parse, since each has a format of its
 * own. The first bad value prints a message and yields an exit code, and the struct may then be
 * partly filled, so the caller must stop rather than use it.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quelmo::app {

// Splits at the first colon, so the file name may hold more of them: "2.5:a:b.png" gives 2.5 and
// "a:b.png". On failure `out` is left untouched.
bool parseScreenshot(const std::string& text, ScreenshotRequest& out, std::string& error) {
  auto colon = text.find(':');
  // Without a colon, substr takes the whole text as the seconds; the file is then empty and fails
  // the .png test.
  std::string seconds = text.substr(0, colon);
  std::string file = colon == std::string::npos ? "" : text.substr(colon + 1);
  char* end = nullptr;
  // Empty seconds skip strtod and leave `end` null, which the check below refuses. strtod would
  // turn an empty string into 0 and let it pass as a valid time.
  double t = seconds.empty() ? -1 : std::strtod(seconds.c_str(), &end);
  // Longer than four characters, so a bare ".png" is refused. Mixed case such as ".Png" is refused
  // too.
  bool png = file.size() > 4 &&
             (file.compare(file.size() - 4, 4, ".png") == 0 || file.compare(file.size() - 4, 4, ".PNG") == 0);
  // `*end` catches trailing text such as "2.5s", and isfinite catches "inf" and "nan", which
  // strtod accepts.
  if (!end || *end != 0 || !std::isfinite(t) || t < 0 || !png) {
    error = "--screenshot: expected SECONDS:FILE.png such as 2.5:shots/start.png, got \"" + text + "\"";
    return false;
  }
  out = {t, file};
  return true;
}

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App cli{
      "Quelmo: a 3D online action sandbox.\n"
      "Without options it opens the game window at the start screen; with --headless it runs a\n"
      "scene with no window and prints the engine log to standard output, one line per entry."};
  cli.add_flag("--headless", o.headless, "Run with no window; the engine log goes to standard output");
  cli.add_flag("--check-content", o.checkContent,
               "Check all content (every scene file, named when the build list lacks it; templates) without "
               "running it; exits non-zero naming each problem");
  cli.add_option("--scene", o.scene, "Scene to start in, by name (default: build index 0)");
  cli.add_option("--seconds", o.seconds, "Game seconds to run (headless default 10; windowed: until closed)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--frames", o.frames, "Frames to run (default: as --seconds)")
      ->check(CLI::NonNegativeNumber);
  // The lower bound also keeps dt above zero, which matters because the headless run divides by it
  // to get its frame count.
  cli.add_option("--dt", o.dt,
                 "Seconds per frame (default 1/60); a scene's frame-rate cap does not change it")
      ->check(CLI::Range(1e-4, 1.0));
  cli.add_flag("--fast", o.fast, "Headless: run unpaced (for runs that talk to no one)");
  cli.add_option("--seed", o.seed, "Seed of the random source (default: from the system; logged either way)");
  cli.add_option(
         "--script", o.script,
         "JSON list of timed actions: {\"at\": s, \"key\": K, \"down\": b}, {\"at\": s, \"click\": OBJ},\n"
         "\"press\"/\"release\": OBJ, \"click-at\": [x, y] (pixels, top-left origin),\n"
         "{\"type\": OBJ, \"text\": T}, {\"call\": OBJ, \"op\": OP, \"arg\": V | \"object\": OBJ2},\n"
         "{\"drag\": OBJ | \"drag-at\": [x, y], \"by\": [dx, dy], \"over\": s}: press at the widget's\n"
         "centre (or the pixel), move by dx, dy pixels (y down) over s seconds (default 0.5), release")
      ->check(CLI::ExistingFile);
  cli.add_option("--content", o.content, "Content folder (default: the shipped one)")
      ->check(CLI::ExistingDirectory);
  // CLI11 keeps a reference to this string, as it does to the two lists below, so they must stay
  // alive until the parse is done.
  std::string size;
  cli.add_option("--size", size, "Screen size WxH (default 1280x720, headless too)");
  std::vector<std::string> watches;
  cli.add_option("--watch", watches,
                 "OBJECT:COMPONENT:FIELD (repeatable): print the field every --watch-every seconds as\n"
                 "\"watch t=<time> OBJECT:COMPONENT:FIELD=<value>\"");
  cli.add_option("--watch-every", o.watchEvery, "Seconds between watch lines (default 1)")
      ->check(CLI::PositiveNumber);
  std::vector<std::string> screenshots;
  cli.add_option(
      "--screenshot", screenshots,
      "SECONDS:FILE.png (repeatable): save what the window shows at that game time (headless: the\n"
      "cameras' clear colours in their viewports)");
  cli.add_option(
         "--dump-gui", o.dumpGui,
         "SECONDS (repeatable): print that frame's interface, one line per immediate-mode call and\n"
         "visible widget, as \"gui t=<time> <kind> <x>,<y>,<w>,<h> \"<text>\"\" (pixels, top-left origin)")
      ->check(CLI::NonNegativeNumber);
  cli.add_flag("--touch", o.touch, "Use the touch variant of content and show the touch controls");
  cli.add_option("--server", o.server, "Room service HOST:PORT for this run (overrides the stored setting)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Asking for help also arrives here as an exception. exit prints the help or the error and
    // returns the matching code, 0 for help.
    return cli.exit(e);
  }
  if (!size.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The second %c is there to catch text after the height, so exactly three conversions must
    // succeed: "1280x720" gives 3, "1280x720p" gives 4 and "1280x" gives 2. Each side must lie
    // between 64 and 16384.
    if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 64 || h < 64 ||
        w > 16384 || h > 16384) {
      std::fprintf(stderr, "--size: expected WxH such as 1280x720, got \"%s\"\n", size.c_str());
      return 2;
    }
    o.width = w;
    o.height = h;
  }
  // Watches are added in command-line order, and the first malformed one ends the program with
  // code 2.
  for (const auto& s : watches) {
    Watch w;
    std::string error;
    if (!parseWatch(s, w, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    o.watches.push_back(w);
  }
  for (const auto& s : screenshots) {
    ScreenshotRequest r;
    std::string error;
    if (!parseScreenshot(s, r, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    o.screenshots.push_back(r);
  }
  return std::nullopt;
}

}  // namespace quelmo::app
