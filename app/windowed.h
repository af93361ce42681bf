#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/options.h"
#include "platform/core/engine.h"

namespace quelmo::app {

// Whether the video system starts, that is whether there is a display to open a window on; `reason`
// says why not.
bool displayAvailable(std::string* reason = nullptr);

// The game in a window ("Quelmo", resizable, high-DPI, --size in screen points): frames follow the wall
// clock, paced to the engine's frame-rate cap (vsync off while capped, on otherwise); F11 toggles
// fullscreen; closing the window quits. --seconds / --frames end the run early (by game time / frame
// count, as headless). `prepare` runs once the engine exists (script, watches, the first scene); an exit
// code from it ends the run at once. Without it the scene of build index 0 (or --scene) starts.
int runWindowed(const Options& options, const std::function<std::optional<int>(Engine&)>& prepare = nullptr);

}  // namespace quelmo::app
