#pragma once

#include "platform/audio/audio_clip.h"
#include "platform/audio/clip_definition.h"

namespace quelmo::audio {

// Renders a parsed definition into a mono clip of exactly def.frames frames at def.sampleRate,
// normalised so its loudest sample is def.peak. Deterministic: one definition, one set of samples.
// Work grows with frames × parts (a few milliseconds for a long layered explosion): do it at load.
ClipPtr synthesizeClip(const ClipDefinition& def);

}  // namespace quelmo::audio
