#pragma once

// Audio clips as engine resources: a path such as "sounds/TankExplosion" names
// content/resources/sounds/TankExplosion.json (a definition, see clip_definition.h) or, when there is no
// definition, content/resources/sounds/TankExplosion.wav. The engine's resource cache keeps each clip
// once per engine, so a definition is synthesised on first use only. A component field of type
// std::shared_ptr<const AudioClipResource> is set in content by such a path (or null for none).

#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/resources.h"

namespace quelmo::audio {

class AudioClipResource : public Resource {
 public:
  static constexpr const char* kResourceKind = "audio clip";

  // `clip` must not be null.
  explicit AudioClipResource(ClipPtr clip);

  const ClipPtr& clip() const { return clip_; }
  // Seconds at pitch 1.
  double length() const { return clip_->length(); }

 private:
  ClipPtr clip_;
};

// The loader registered by installAudio. A path with "..", a leading "/" or a backslash is refused, so
// content cannot reach outside its folder; every error names the path or the file and what was wrong.
std::shared_ptr<Resource> loadAudioClipResource(const Resources& resources, const std::string& path,
                                                std::string& error);

}  // namespace quelmo::audio
