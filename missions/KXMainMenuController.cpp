/*
 * Turns menu clicks into scene loads, a visit to the store page and changes of the quality level.
 * The reflected names let messages from the buttons arrive at gotButtonClick and setQuality; the
 * first branches on the sender's object name, the second ignores its sender and reads the toggles.
 * A helicopter choice is handed on through the static KXStaticVariable, outside any one scene's
 * objects.
 */
#include "missions/KXMainMenuController.h"

#include "common/KXStaticVariable.h"
#include "missions/store_page.h"
#include "platform/core/engine.h"
#include "world/web_opener.h"

namespace TarnHeliproject {

using quelmo::Ref;
using quelmo::SceneObject;

void KXMainMenuController::reflect(quelmo::TypeBuilder<KXMainMenuController>& t) {
  t.field("qualityToggle", &KXMainMenuController::qualityToggle);
  t.op("gotButtonClick", &KXMainMenuController::gotButtonClick);
  t.op("setQuality", &KXMainMenuController::setQuality);
}

void KXMainMenuController::onStart() {
  // A menu without this button starts all the same.
  if (SceneObject* multiplayer = find("ButtonGoToMultiplayer")) multiplayer->setActive(false);
}

void KXMainMenuController::gotButtonClick(Ref<SceneObject> _go) {
  const std::string& name = _go->name();
  quelmo::Engine& e = engine();
  if (name == "ButtonGameHeliReal" || name == "ButtonGameCubeHeli") {
    // Both values are written before the load is requested, so the scene can read them however
    // early it starts. "ButtonGameCubeHeli" gives cubeHeli.
    KXStaticVariable::heliType() = name == "ButtonGameHeliReal" ? HeliType::realHeli : HeliType::cubeHeli;
    KXStaticVariable::gotOpenSceneFromMainMenu() = true;
    e.loadSceneInBackground("DemoHeliScene");
  } else if (name == "ButtonDemo2D") {
    e.loadSceneInBackground("DemoHeliScene2D");
  } else if (name == "ButtonGoToHeliVsFlak") {
    e.loadScene("DemoHeliVsFlak");
  } else if (name == "ButtonDemo2DFakeHeli") {
    e.loadScene("fakeHeliScene");
  } else if (name == "ButtonEmptyScene") {
    e.loadScene("emptyScene");
  } else if (name == "ButtonGoToMultiplayer") {
    e.loadScene("demoMultiplayerMainMenu");
  } else if (name == "ButtonQuibrel") {
    openStorePage();
  }
}

void KXMainMenuController::openStorePage() {
  std::string error;
  auto address = quelmo::missions::storePageAddress(engine().configDir(), error);
  // Neither failure leaves the menu: a bad store.json ends here with its reason logged, and a
  // browser that does not open gives only a warning below.
  if (!address) {
    log().error("The store page is not opened: " + error);
    return;
  }
  if (!quelmo::world::openWebAddress(*address, error))
    log().warning("The store page is not opened: " + error);
}

void KXMainMenuController::setQuality(Ref<SceneObject>) {
  for (const auto& toggle : qualityToggle) {
    quelmo::ui::Toggle* t = toggle.get();
    // Empty references and toggles that are off are passed over; if none remains, the engine keeps
    // its level.
    if (!t || !t->isOn) continue;
    const std::string& name = t->object().name();
    if (name == "ToggleQ_0")
      engine().setQualityLevel(0);
    else if (name == "ToggleQ_1")
      engine().setQualityLevel(1);
    else if (name == "ToggleQ_2")
      engine().setQualityLevel(2);
  }
  log().info("Quality ------------> : " + std::to_string(engine().qualityLevel()));
}

}  // namespace TarnHeliproject
