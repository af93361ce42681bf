#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace quelmo::audio {

// RIFF WAVE, 16-bit PCM, mono or stereo: the files this project writes itself. Anything else
// (other sample formats, more channels, truncated or overlapping chunks) is refused with a reason.

// Reads a file; the clip is named after the file's stem, errors start with the path.
ClipResult readWavFile(const std::filesystem::path& path);
// Reads bytes in memory; `name` names the clip and starts each error. Never trusts a length field.
ClipResult readWav(std::span<const std::uint8_t> bytes, const std::string& name);

// The clip as a 16-bit PCM file image.
std::vector<std::uint8_t> encodeWav(const AudioClip& clip);
// Writes encodeWav(clip) to `path`; returns what went wrong, or nothing on success.
[[nodiscard]] std::optional<std::string> writeWavFile(const std::filesystem::path& path,
                                                      const AudioClip& clip);

}  // namespace quelmo::audio
