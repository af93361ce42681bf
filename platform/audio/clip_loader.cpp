/*
 * Turns a sound file or an in-memory definition into a clip or a list of errors. Definitions are
 * parsed and, only if that succeeds, synthesised; .wav files go straight to readWavFile.
 */
#include "platform/audio/clip_loader.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/audio/clip_definition.h"
#include "platform/audio/clip_synth.h"
#include "platform/audio/wav_file.h"

namespace quelmo::audio {
namespace {

ClipResult synthesize(ClipDefinitionResult parsed) {
  ClipResult r;
  if (!parsed.ok()) {
    r.errors = std::move(parsed.errors);
    return r;
  }
  r.clip = synthesizeClip(*parsed.definition);
  return r;
}

}  // namespace

ClipResult clipFromDefinition(const nlohmann::json& def, std::string_view defaultName) {
  return synthesize(parseClipDefinition(def, defaultName));
}

ClipResult clipFromDefinitionText(std::string_view text, std::string_view defaultName) {
  return synthesize(parseClipDefinitionText(text, defaultName));
}

ClipResult loadClipFile(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  // The match is case-sensitive, so ".WAV" is refused below as unknown.
  if (ext == ".wav") return readWavFile(path);
  ClipResult r;
  if (ext != ".json") {
    r.errors.push_back(path.string() + ": unknown kind of sound file (expected .json or .wav)");
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.errors.push_back(path.string() + ": cannot be opened");
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  r = clipFromDefinitionText(text.str(), path.stem().string());
  // The parser's errors name only a field or a text position, so the path is put in front here.
  for (auto& e : r.errors) e = path.string() + ": " + e;
  return r;
}

}  // namespace quelmo::audio
