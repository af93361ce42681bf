#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/watch.h"

namespace quelmo::app {

// --screenshot SECONDS:FILE.png
struct ScreenshotRequest {
  double seconds = 0;  // game time
  std::string file;
};

struct Options {
  bool headless = false;
  bool checkContent = false;
  bool fast = false;
  bool touch = false;
  std::string scene;
  std::optional<double> seconds;
  std::optional<long> frames;
  double dt = 1.0 / 60.0;
  std::optional<uint64_t> seed;
  std::string script;
  std::string content;
  int width = 1280, height = 720;
  std::vector<Watch> watches;
  double watchEvery = 1.0;
  std::vector<ScreenshotRequest> screenshots;
  std::vector<double> dumpGui;  // game times at which to print the interface
  std::string server;
};

// Reads "SECONDS:FILE.png" (seconds >= 0, a file name ending in .png); false with `error` naming the text.
bool parseScreenshot(const std::string& text, ScreenshotRequest& out, std::string& error);

// Parses the command line. Returns an exit code when the program should stop at once (help, errors),
// else nothing.
std::optional<int> parseOptions(int argc, char** argv, Options& out);

}  // namespace quelmo::app
