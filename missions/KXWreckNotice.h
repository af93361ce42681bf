#pragma once

// The end-of-scene message: once the scene's player helicopter (an active object tagged `playerTag`
// with a KXHeliDamageControl) is being wrecked, `banner` is shown and `text` counts down to the
// level's restart, which the wreck sequence brings `restartSeconds` after the wreck.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

namespace TarnHeliproject {

class KXWreckNotice : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXWreckNotice";
  static void reflect(quelmo::TypeBuilder<KXWreckNotice>& t);

  // --- fields (content names) ---
  quelmo::Ref<quelmo::SceneObject> banner;  // hidden until the wreck
  quelmo::Ref<quelmo::ui::Text> text;       // the countdown line
  std::string playerTag = "Player";
  float restartSeconds = 6;

  bool shown() const { return wreckedAt_ >= 0; }

  void onStart() override;
  void onFrame() override;

 private:
  double wreckedAt_ = -1;
};

}  // namespace TarnHeliproject
