#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "platform/audio/audio_clip.h"

namespace quelmo::audio {

// Loads a clip resource: a definition (.json, see clip_definition.h) is parsed and synthesised, a .wav
// file is read. The clip is named by the definition's "name", else by the file's stem. Every error
// starts with the path; a definition's errors then name the field.
ClipResult loadClipFile(const std::filesystem::path& path);

// Parses and synthesises a definition held in memory (the scene loader's resources).
ClipResult clipFromDefinition(const nlohmann::json& def, std::string_view defaultName);
ClipResult clipFromDefinitionText(std::string_view text, std::string_view defaultName);

}  // namespace quelmo::audio
