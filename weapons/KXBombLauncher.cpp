#include "weapons/KXBombLauncher.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/gui.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXBombLauncher::reflect(TypeBuilder<KXBombLauncher>& t) {
  t.field("bomb", &KXBombLauncher::bomb);
  t.field("bombSound", &KXBombLauncher::bombSound);
  t.field("bombLaunchPoint", &KXBombLauncher::bombLaunchPoint);
  t.field("canShoot", &KXBombLauncher::canShoot);
  t.field("isLaucherActive", &KXBombLauncher::isLaucherActive);
  t.op("MUI_Bomb", &KXBombLauncher::MUI_Bomb);
  t.op("_canShoot", &KXBombLauncher::_canShoot);
  t.op("BombFire", &KXBombLauncher::BombFire);
  t.remoteCall("BombFire", &KXBombLauncher::BombFire);
}

void KXBombLauncher::MUI_Bomb() {
  if (canShoot && isLaucherActive && !bombFired) BombFire();
}

void KXBombLauncher::BombFire() {
  startRoutine(drop());
}

void KXBombLauncher::onFrame() {
  // Only the owner's copy reads the key, and not while the chat field has it: one press of X drops one
  // bomb from the pressing player's own helicopter.
  if (!inputOf(engine()).getKeyDown("X") || ui::Gui::chatOpen() || !isMine()) return;
  if (!canShoot || !isLaucherActive || bombFired) return;
  if (auto* view = networkView())
    view->rpc("BombFire", net::CallTarget::All, false);
  else
    BombFire();
}

Routine KXBombLauncher::drop() {
  bombFired = true;
  co_await wait(kDropWait);
  SceneObject* point = bombLaunchPoint.get();
  if (!point) throw std::runtime_error("KXBombLauncher: no bombLaunchPoint");
  if (bomb) engine().instantiate(*bomb, point->transform().position(), transform().rotation());
  bombFired = false;
}

}  // namespace TarnHeliproject
