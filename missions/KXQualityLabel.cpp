/*
 * Writes the engine's quality level to the text beside it on each late frame, so a change made
 * elsewhere shows without a message.
 */
#include "missions/KXQualityLabel.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/ui/text.h"

namespace TarnHeliproject {

void KXQualityLabel::onLateFrame() {
  static constexpr const char* kNames[] = {"FASTEST", "FAST", "GOOD", "BEST"};
  auto* text = object().getComponent<quelmo::ui::Text>();
  if (!text) return;
  const int level = engine().qualityLevel();
  // Level 2 gives "QUALITY 2  GOOD"; a level outside 0 to 3 keeps its number but gets no name.
  text->setText("QUALITY " + std::to_string(level) + "  " + (level >= 0 && level <= 3 ? kNames[level] : ""));
}

}  // namespace TarnHeliproject
