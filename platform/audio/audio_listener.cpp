/*
 * Enters the component in its engine's audio system on creation and takes it out once, from
 * onDestroy() or the destructor, whichever comes first.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"

namespace quelmo::audio {

AudioListener::~AudioListener() {
  release();
}

void AudioListener::onCreate() {
  system_ = &audioOf(engine());
  system_->addListener(*this);
}

void AudioListener::onDestroy() {
  release();
}

void AudioListener::release() {
  if (!system_) return;
  system_->removeListener(*this);
  system_ = nullptr;
}

}  // namespace quelmo::audio
