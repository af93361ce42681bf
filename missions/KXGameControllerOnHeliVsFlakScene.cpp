/*
 * Places the player's helicopter when the scene starts and answers two interface buttons. The
 * start step first maps the model to a template field, then checks that the field is set, and only
 * then creates the object; the buttons share no state with it.
 */
#include "missions/KXGameControllerOnHeliVsFlakScene.h"

#include <stdexcept>

#include "missions/heli_type_field.h"
#include "platform/core/engine.h"

namespace TarnHeliproject {

using quelmo::Ref;
using quelmo::SceneObject;

void KXGameControllerOnHeliVsFlakScene::reflect(quelmo::TypeBuilder<KXGameControllerOnHeliVsFlakScene>& t) {
  using C = KXGameControllerOnHeliVsFlakScene;
  t.field("_helyType", &C::_helyType);
  t.field("KeyListPanel", &C::KeyListPanel);
  t.field("heliStartingPos", &C::heliStartingPos);
  t.field("playerHeliRealPrefab", &C::playerHeliRealPrefab);
  t.field("playerHeliCubesPrefab", &C::playerHeliCubesPrefab);
  t.op("gotGoMainMenuButton", &C::gotGoMainMenuButton);
  t.op("gotButtonShowCommandList", &C::gotButtonShowCommandList);
}

void KXGameControllerOnHeliVsFlakScene::onStart() {
  // A pointer to the field tells two cases apart: null means the model matched neither branch,
  // while an empty field behind it means the matching template was not set.
  const std::shared_ptr<const quelmo::Template>* prefab = nullptr;
  const char* field = "";
  if (_helyType == HeliType::realHeli) {
    prefab = &playerHeliRealPrefab;
    field = "playerHeliRealPrefab";
  } else if (_helyType == HeliType::cubeHeli) {
    prefab = &playerHeliCubesPrefab;
    field = "playerHeliCubesPrefab";
  }
  // An unmatched model places nothing and raises no error.
  if (!prefab) return;
  if (!*prefab)
    throw std::runtime_error(object().path() + ": KXGameControllerOnHeliVsFlakScene." + field +
                             " is not set");
  // Only the position is taken from the start point; the helicopter begins unrotated whichever way
  // that point faces.
  engine().instantiate(**prefab, heliStartingPos->transform().position(), quelmo::kQuatIdentity);
}

void KXGameControllerOnHeliVsFlakScene::gotGoMainMenuButton(Ref<SceneObject>) {
  // Loads the scene by its index, 0, not by name.
  engine().loadScene(0);
}

void KXGameControllerOnHeliVsFlakScene::gotButtonShowCommandList(Ref<SceneObject>) {
  SceneObject& panel = *KeyListPanel;
  // Flips the panel's own flag, so repeated presses alternate between shown and hidden.
  panel.setActive(!panel.activeSelf());
}

}  // namespace TarnHeliproject
