#pragma once

// The mission controller of the helicopter mission scene, on the scene object tagged "GameController".
// When it starts it activates one of the two pre-placed player helicopters (the demo menu's choice in
// KXStaticVariable when the scene was opened from the menu, else `_helyType`) and places the first enemy
// helicopter. Each "gotEnemyDie" starts its own routine that, 1 s later (the dead enemy is gone by
// then), writes "Destroy : NAME Alive Enemy : N" (N: active objects tagged "enemy") into
// `textEnemiesNumber` and, when none of them has "Heli" in its name, places a cube-model enemy
// helicopter at the spawn point. So the mission never runs out of enemy helicopters. A scene change
// inside the wait drops the report with the scene.

#include <memory>
#include <string>

#include "common/KXStaticVariable.h"
#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

namespace TarnHeliproject {

class KXGameController : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXGameController";
  static void reflect(quelmo::TypeBuilder<KXGameController>& t);

  // --- fields (content names) ---
  quelmo::Ref<quelmo::SceneObject> heliCube;        // pre-placed, inactive until chosen
  quelmo::Ref<quelmo::SceneObject> heliReal;        // pre-placed, inactive until chosen
  HeliType _helyType = HeliType::realHeli;          // the model when the scene was not opened from the menu
  quelmo::Ref<quelmo::ui::Text> textEnemiesNumber;  // taken from "textEnemiesNumber" when it starts
  quelmo::Ref<quelmo::SceneObject> enemyHeliSpawnPoint;
  std::shared_ptr<const quelmo::Template> enemyHeliPrefabApacheCube;
  std::shared_ptr<const quelmo::Template> enemyHeliPrefabReal;
  bool instantiateHeliEnemyAtStart = true;
  int32_t instantiateHeli = 0;  // the first enemy: 0 the cube model, any other value the realistic one
  quelmo::Ref<quelmo::SceneObject> KeyListPanel;

  // --- operations (by name) ---
  // Receiver of "gotEnemyDie": starts the report of that death and returns at once.
  void gotEnemyDie(std::string name);
  // Back to the scene of build index 0 (the start screen).
  void gotGoMainMenuButton(quelmo::Ref<quelmo::SceneObject> _go);
  // Shows the key list panel when hidden, hides it when shown.
  void gotButtonShowCommandList(quelmo::Ref<quelmo::SceneObject> _go);

  void onStart() override;

 private:
  // The report of one death, 1 s later.
  [[nodiscard]] quelmo::Routine _gotEnemyDie(std::string name);
  void placeEnemy(const std::shared_ptr<const quelmo::Template>& prefab, const char* field);
};

}  // namespace TarnHeliproject
