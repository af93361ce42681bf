/*
 * Turns a freshly made object into a playing sound: onStart first settles the object's name and
 * lifetime from loopForEver, then gives the clip to the audio source and plays it.
 */
#include "common/SoundRunTime.h"

#include "platform/core/type_registry.h"

#include <stdexcept>

#include "platform/audio/audio_source.h"

namespace TarnFlakFramework {

namespace {

quelmo::audio::AudioSource& sourceOf(quelmo::SceneObject& o) {
  auto* s = o.getComponent<quelmo::audio::AudioSource>();
  if (!s) throw std::runtime_error("SoundRunTime on \"" + o.name() + "\": its object has no AudioSource");
  return *s;
}

}  // namespace

void SoundRunTime::reflect(quelmo::TypeBuilder<SoundRunTime>& t) {
  t.field("_clip", &SoundRunTime::_clip);
  t.field("loopForEver", &SoundRunTime::loopForEver);
}

void SoundRunTime::onStart() {
  if (loopForEver) {
    object().setName("loopSound");
    sourceOf(object()).setLoop(true);
  } else {
    object().setName("SoundRunTime");
    // A 2 s clip keeps the object for 2.1 s; with no clip it goes after 0.1 s.
    double length = _clip ? _clip->length() : 0.0;
    destroy(object(), static_cast<float>(length + 0.1));
  }
  auto& source = sourceOf(object());
  source.setClip(_clip);
  source.play();
}

}  // namespace TarnFlakFramework
