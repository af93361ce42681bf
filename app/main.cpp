// quelmo: the game, windowed or headless.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/game.h"
#include "app/options.h"
#include "app/registry.h"
#include "app/script.h"
#include "app/watch.h"
#include "app/windowed.h"
#include "platform/input/input.h"
#include "platform/scene/content_scenes.h"
#include "platform/audio/clip_definition.h"
#include "platform/scene/json_file.h"
#include "platform/ui/gui_system.h"

namespace {

using namespace quelmo;
using namespace quelmo::app;

// Sound definitions (content/resources/sounds/**.json) are checked by the audio layer's own parser.
void checkSounds(const std::filesystem::path& dir, ContentProblems& problems) {
  std::error_code ec;
  auto sounds = dir / "resources" / "sounds";
  // Content without a sounds folder is valid, so this adds no problem.
  if (!std::filesystem::is_directory(sounds, ec)) return;
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::recursive_directory_iterator(sounds, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // Directory iteration has no specified order; sorting makes the report come out the same on each
  // run.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file name without its extension goes along with the text: shot.json is parsed as "shot".
    auto result = audio::parseClipDefinitionText(text, f.stem().string());
    std::string rel = std::filesystem::relative(f, dir).generic_string();
    for (const auto& e : result.errors) problems.push_back({rel, "", "", e});
  }
}

int checkContentCommand(const Options& o) {
  std::string dir = o.content.empty() ? defaultContentDir() : o.content;
  auto problems = checkContent(makeRegistry(), dir, prepareContentCheck);
  checkSounds(dir, problems);
  for (const auto& p : problems) std::printf("%s\n", p.text().c_str());
  // Exit code 1 when anything was found, 0 otherwise, so scripts can rely on the result.
  if (!problems.empty()) {
    std::printf("content check: %zu problem%s in %s\n", problems.size(), problems.size() == 1 ? "" : "s",
                dir.c_str());
    return 1;
  }
  std::printf("content check: all content in %s is valid\n", dir.c_str());
  return 0;
}

bool startScene(Engine& engine, const Options& o) {
  std::string scene = o.scene;
  if (scene.empty()) {
    // A missing scene source and an empty name at build index 0 both end in the same error below.
    scene = engine.sceneSource() ? engine.sceneSource()->sceneName(0) : "";
    if (scene.empty()) {
      engine.log().error("The build list has no scenes");
      return false;
    }
  }
  return engine.loadSceneNow(scene);
}

// What headless and windowed runs share once the engine exists: the script, the watches and the first
// scene. An exit code ends the run.
std::optional<int> prepareRun(Engine& engine, const Options& o) {
  if (!o.script.empty()) {
    std::string error;
    auto json = readJsonFile(o.script, error);
    // Stays empty if either reading or parsing fails. Both steps write to the same error string,
    // so one message covers both.
    std::optional<std::vector<ScriptAction>> actions;
    if (json) actions = parseScript(*json, error);
    if (!actions) {
      std::fprintf(stderr, "--script %s: %s\n", o.script.c_str(), error.c_str());
      return 2;
    }
    // Before the input system in the frame, so a key pressed at t is down in the frame at t.
    engine.addSystemFirst(std::make_unique<ScriptPlayer>(engine, std::move(*actions)));
  }
  if (!o.watches.empty()) engine.addSystem(std::make_unique<WatchPrinter>(engine, o.watches, o.watchEvery));
  for (double t : o.dumpGui) ui::GuiSystem::of(engine).dumpAt(t);
  // The scene loads last, so the script player, watches and interface dumps are in place before it
  // starts. A scene that fails to load gives exit code 1, a bad script 2.
  if (!startScene(engine, o)) return 1;
  return std::nullopt;
}

int runHeadless(const Options& o) {
  auto engine = makeGameEngine(o, true);
  if (auto exit = prepareRun(*engine, o)) return *exit;

  // An explicit frame count wins over seconds. The default 10 s at 1/60 s per frame gives 600;
  // rounding keeps a quotient that lands just under a whole number from losing a frame.
  long frames = o.frames ? *o.frames : static_cast<long>(std::llround((o.seconds ? *o.seconds : 10.0) / o.dt));
  auto start = std::chrono::steady_clock::now();
  // The bound is inclusive: step k is due at k * dt, so a count of 600 makes 601 steps, from time
  // 0 up to the full 10 s. A quit request ends the run sooner.
  for (long k = 0; k <= frames && !engine->quitRequested(); ++k) {
    if (!o.fast) {
      // Each due time is counted from the start, not from the previous frame, so delays don't add
      // up. After a slow frame the sleep returns at once until the run has caught up.
      auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(k * o.dt));
      std::this_thread::sleep_until(due);
    }
    engine->step();
  }
  reportUntakenScreenshots(*engine);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (auto exit = parseOptions(argc, argv, o)) return *exit;
  // Comes before the display test, so a content check works on a machine without a display.
  if (o.checkContent) return checkContentCommand(o);
  if (!o.headless) {
    std::string why;
    if (displayAvailable(&why)) return runWindowed(o, [&o](Engine& engine) { return prepareRun(engine, o); });
    std::fprintf(stderr, "quelmo: no display (%s); running headless\n", why.c_str());
    o.headless = true;
  }
  return runHeadless(o);
}
