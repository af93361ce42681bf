/*
 * Polls a key each frame while enabled, builds a numbered file name from the scene's name and
 * passes it on to be saved. The capture function takes precedence over the renderer when it is
 * set.
 */
#include "helicopter/KXGetScreenShoot.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/render_system.h"

namespace TarnHeliproject {

using namespace quelmo;

std::string KXGetScreenShoot::fileName(std::string_view sceneName, int32_t number) {
  return "Screenshot_" + std::string(sceneName) + "_" + std::to_string(number) + ".png";
}

void KXGetScreenShoot::onStart() {
  setEnabled(false);
  progr = 0;
}

void KXGetScreenShoot::onFrame() {
  if (!inputOf(engine()).getKeyUp("J")) return;
  saveScreen(fileName(engine().sceneName(), progr));
  // Counts attempts, so a number is used up even when nothing could be saved.
  ++progr;
}

void KXGetScreenShoot::saveScreen(const std::string& file) {
  if (capture) {
    capture(file);
    return;
  }
  if (RenderSystem* render = RenderSystem::of(engine())) {
    render->requestScreenshot(file);
    return;
  }
  log().error("KXGetScreenShoot: " + file + " not saved: this engine has no renderer");
}

}  // namespace TarnHeliproject
