#pragma once

// The run-time sound object that KXCommonStaticData::executeRunTimeSound makes from the "soundRunTime"
// template: when it starts it plays `_clip` once on its object's audio source at the object's place and
// destroys the object 0.1 s after the clip's end (named "SoundRunTime" meanwhile), or loops the clip for
// ever (named "loopSound"). A missing audio source fails the start hook.

#include <memory>

#include "platform/audio/audio_clip_resource.h"
#include "platform/core/behaviour.h"

namespace TarnFlakFramework {

class SoundRunTime : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "SoundRunTime";
  static void reflect(quelmo::TypeBuilder<SoundRunTime>& t);

  std::shared_ptr<const quelmo::audio::AudioClipResource> _clip;  // none unless set
  bool loopForEver = false;

  void onStart() override;
};

}  // namespace TarnFlakFramework
