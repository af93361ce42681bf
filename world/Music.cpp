/*
 * Plays or pauses the object's AudioSource, deciding by `once` alone; the source is not asked
 * whether it is playing.
 */
#include "world/Music.h"

#include <stdexcept>

#include "platform/core/type_registry.h"

void Music::reflect(quelmo::TypeBuilder<Music>& t) {
  t.field("once", &Music::once);
  t.op("playRadio", &Music::playRadio);
  t.op("pauseRadio", &Music::pauseRadio);
}

quelmo::audio::AudioSource& Music::radio() const {
  auto* source = object().getComponent<quelmo::audio::AudioSource>();
  if (!source) throw std::runtime_error("the radio " + object().name() + " has no AudioSource");
  return *source;
}

void Music::playRadio() {
  once = true;
  radio().play();
}

void Music::pauseRadio() {
  // Flipped before the test: false becomes true and plays, true becomes false and pauses.
  once = !once;
  if (once)
    radio().play();
  else
    radio().pause();
}
