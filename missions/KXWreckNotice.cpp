/*
 * Waits for the player's helicopter to be wrecked, then shows a banner and a countdown. wreckedAt_
 * is both the switch between the two phases and the start of the count. The behaviour only
 * displays the time; it does not restart the level itself.
 */
#include "missions/KXWreckNotice.h"

#include <algorithm>
#include <cmath>

#include "helicopter/KXHeliDamageControl.h"
#include "platform/core/engine.h"

namespace TarnHeliproject {

void KXWreckNotice::reflect(quelmo::TypeBuilder<KXWreckNotice>& t) {
  t.field("banner", &KXWreckNotice::banner);
  t.field("text", &KXWreckNotice::text);
  t.field("playerTag", &KXWreckNotice::playerTag);
  t.field("restartSeconds", &KXWreckNotice::restartSeconds);
}

void KXWreckNotice::onStart() {
  if (quelmo::SceneObject* b = banner.get()) b->setActive(false);
}

void KXWreckNotice::onFrame() {
  // Negative means no wreck yet. Once one is found the search stops for good, and the same frame
  // goes on to write the first countdown line.
  if (wreckedAt_ < 0) {
    for (quelmo::SceneObject* o : engine().findAllWithTag(playerTag)) {
      auto* damage = o->getComponent<KXHeliDamageControl>();
      if (!damage || !damage->desroying) continue;
      wreckedAt_ = time();
      if (quelmo::SceneObject* b = banner.get()) b->setActive(true);
      log().info("The player's helicopter is wrecked: the level starts again");
      break;
    }
    if (wreckedAt_ < 0) return;
  }
  // Rounding up keeps "1 s" on show until the time is over: 2.3 s left reads as 3. Past the end
  // the count stays at 0.
  const int left = static_cast<int>(std::ceil(std::max(0.0, restartSeconds - (time() - wreckedAt_))));
  if (quelmo::ui::Text* line = text.get())
    line->setText("the mission starts again in " + std::to_string(left) + " s");
}

}  // namespace TarnHeliproject
