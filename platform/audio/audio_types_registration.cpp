/*
 * Adds the two audio component classes to the registry passed in, source before listener.
 */
#include "platform/audio/audio_types_registration.h"

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"

namespace quelmo::audio {

void registerTypes(TypeRegistry& registry) {
  registry.add<AudioSource>();
  registry.add<AudioListener>();
}

}  // namespace quelmo::audio
