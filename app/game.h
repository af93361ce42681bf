#pragma once

#include <memory>

#include "app/options.h"
#include "platform/core/engine.h"

namespace quelmo::app {

// Builds a game engine from the command-line options: registry, content, input, storage.
std::unique_ptr<Engine> makeGameEngine(const Options& options, bool logToStdout);

// Sets up a content-check engine with the resource loaders of every folder.
void prepareContentCheck(Engine& engine);

// The folder of shipped content: $QUELMO_CONTENT, else "content" beside the executable's source tree.
std::string defaultContentDir();

}  // namespace quelmo::app
