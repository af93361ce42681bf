/*
 * Runs the mission from its start and then from enemy deaths. Starting activates the player's
 * model, finds the text line and places the first enemy; each reported death later starts a
 * delayed routine that counts the living, updates that line and may place another enemy. Both
 * routes place enemies through one helper, which checks that the template is set.
 */
#include "missions/KXGameController.h"

#include <stdexcept>

#include "missions/heli_type_field.h"
#include "platform/core/engine.h"

namespace TarnHeliproject {

using quelmo::Ref;
using quelmo::Routine;
using quelmo::SceneObject;

void KXGameController::reflect(quelmo::TypeBuilder<KXGameController>& t) {
  t.field("heliCube", &KXGameController::heliCube);
  t.field("heliReal", &KXGameController::heliReal);
  t.field("_helyType", &KXGameController::_helyType);
  t.field("textEnemiesNumber", &KXGameController::textEnemiesNumber);
  t.field("enemyHeliSpawnPoint", &KXGameController::enemyHeliSpawnPoint);
  t.field("enemyHeliPrefabApacheCube", &KXGameController::enemyHeliPrefabApacheCube);
  t.field("enemyHeliPrefabReal", &KXGameController::enemyHeliPrefabReal);
  t.field("instantiateHeliEnemyAtStart", &KXGameController::instantiateHeliEnemyAtStart);
  t.field("instantiateHeli", &KXGameController::instantiateHeli);
  t.field("KeyListPanel", &KXGameController::KeyListPanel);
  t.op("gotEnemyDie", &KXGameController::gotEnemyDie);
  t.op("gotGoMainMenuButton", &KXGameController::gotGoMainMenuButton);
  t.op("gotButtonShowCommandList", &KXGameController::gotButtonShowCommandList);
}

void KXGameController::onStart() {
  // The menu's choice counts only when the menu opened the scene; a scene started directly uses
  // the model set on this component.
  const HeliType model =
      KXStaticVariable::gotOpenSceneFromMainMenu() ? KXStaticVariable::heliType() : _helyType;
  if (model == HeliType::realHeli) {
    if (SceneObject* real = heliReal.get()) real->setActive(true);
  } else if (model == HeliType::cubeHeli) {
    if (SceneObject* cube = heliCube.get()) cube->setActive(true);
  }

  // The lookup by name replaces whatever content put in the field, and leaves it null if the
  // object is not found.
  SceneObject* line = find("textEnemiesNumber");
  textEnemiesNumber = line ? line->getComponent<quelmo::ui::Text>() : nullptr;

  if (!instantiateHeliEnemyAtStart) return;
  // The value is flipped after use, so a second run on the same component would place the other
  // model.
  if (instantiateHeli != 0) {
    placeEnemy(enemyHeliPrefabReal, "enemyHeliPrefabReal");
    instantiateHeli = 0;
  } else {
    placeEnemy(enemyHeliPrefabApacheCube, "enemyHeliPrefabApacheCube");
    instantiateHeli += 1;
  }
}

// `field` serves only the error text, which names the object's path and the unset field. The enemy
// takes the spawn point's position but not its rotation.
void KXGameController::placeEnemy(const std::shared_ptr<const quelmo::Template>& prefab, const char* field) {
  if (!prefab) throw std::runtime_error(object().path() + ": KXGameController." + field + " is not set");
  SceneObject& spawn = *enemyHeliSpawnPoint;
  engine().instantiate(*prefab, spawn.transform().position(), quelmo::kQuatIdentity);
}

void KXGameController::gotEnemyDie(std::string name) {
  startRoutine(_gotEnemyDie(std::move(name)));
}

// The name is taken by value because the routine outlives the call that started it; a reference
// could dangle after the wait.
Routine KXGameController::_gotEnemyDie(std::string name) {
  co_await quelmo::wait(1.0);
  // Counting must follow the wait, or the enemy that just died could still be among those found.
  const std::vector<SceneObject*> alive = engine().findAllWithTag("enemy");
  textEnemiesNumber->setText("Destroy : " + name + " Alive Enemy : " + std::to_string(alive.size()));
  size_t helicopters = 0;
  // The text counts all tagged enemies, but only names containing "Heli" hold back a replacement:
  // with three enemies left and none so named, it shows 3 and a new helicopter is placed.
  for (const SceneObject* o : alive)
    if (o->name().find("Heli") != std::string::npos) ++helicopters;
  if (helicopters == 0) placeEnemy(enemyHeliPrefabApacheCube, "enemyHeliPrefabApacheCube");
}

void KXGameController::gotGoMainMenuButton(Ref<SceneObject>) {
  engine().loadScene(0);
}

void KXGameController::gotButtonShowCommandList(Ref<SceneObject>) {
  // Toggles the panel's own active flag, so the result does not depend on whether its parents are
  // active.
  SceneObject& panel = *KeyListPanel;
  panel.setActive(!panel.activeSelf());
}

}  // namespace TarnHeliproject
