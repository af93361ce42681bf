#pragma once

#include <memory>

#include "app/options.h"
#include "platform/core/engine.h"

namespace quelmo::render {
class Window;
}

namespace quelmo::app {

// Builds a game engine from the command-line options: registry, content, rendering, input, storage.
// With `window` (open, outliving the engine) it renders into it on wall-clock frames; without, headless
// on fixed steps. The --screenshot requests are scheduled.
std::unique_ptr<Engine> makeGameEngine(const Options& options, bool logToStdout,
                                       render::Window* window = nullptr);

// Says on standard error which --screenshot requests the run ended before; returns how many.
int reportUntakenScreenshots(Engine& engine);

// Sets up a content-check engine with the resource loaders of every folder.
void prepareContentCheck(Engine& engine);

// The folder of shipped content: $QUELMO_CONTENT, else "content" beside the executable's source tree.
std::string defaultContentDir();

}  // namespace quelmo::app
