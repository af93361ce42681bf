/*
 * Turns a content path into a loaded clip resource: the path is checked first, then a definition
 * or a sound file is looked up, loaded and wrapped.
 */
#include "platform/audio/audio_clip_resource.h"

#include <filesystem>
#include <stdexcept>

#include "platform/audio/clip_loader.h"

namespace quelmo::audio {

// Refusing null here lets length() use the clip without a check.
AudioClipResource::AudioClipResource(ClipPtr clip) : clip_(std::move(clip)) {
  if (!clip_) throw std::invalid_argument("AudioClipResource needs a clip");
}

namespace {

// Resource paths name files inside the content folder, never outside it.
bool insideContent(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  // Compares whole path parts, so "a/../b" is refused while "a..b" is accepted.
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

}  // namespace

std::shared_ptr<Resource> loadAudioClipResource(const Resources& resources, const std::string& path,
                                                std::string& error) {
  if (!insideContent(path)) {
    error = "bad audio clip path \"" + path +
            "\" (a path inside content/resources, without \"..\" or a leading \"/\")";
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::path file = resources.fileFor(path, ".json");
  // The error_code form reports a failed lookup as false instead of throwing, so an unreadable
  // path ends as a missing file. The .json file wins when both exist.
  if (!std::filesystem::is_regular_file(file, ec)) {
    std::filesystem::path wav = resources.fileFor(path, ".wav");
    if (!std::filesystem::is_regular_file(wav, ec)) {
      error = "no sound file " + file.string() + " or .wav";
      return nullptr;
    }
    file = wav;
  }
  ClipResult loaded = loadClipFile(file);
  if (!loaded.ok()) {
    // One line: the content checker reports it after the field's name.
    error.clear();
    for (const auto& e : loaded.errors) error += (error.empty() ? "" : "; ") + e;
    // A failed load with no messages still leaves the caller some text.
    if (error.empty()) error = file.string() + ": cannot be loaded";
    return nullptr;
  }
  return std::make_shared<AudioClipResource>(std::move(loaded.clip));
}

}  // namespace quelmo::audio
