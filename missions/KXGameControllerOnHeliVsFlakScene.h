#pragma once

// The mission controller of the helicopter-versus-flak scene: when it starts it places the player's
// helicopter of model `_helyType` at `heliStartingPos` (it does not read the demo menu's choice). It
// keeps no tally of enemies: a dying enemy's "gotEnemyDie" finds no receiver here.

#include <memory>

#include "common/KXStaticVariable.h"
#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXGameControllerOnHeliVsFlakScene : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXGameControllerOnHeliVsFlakScene";
  static void reflect(quelmo::TypeBuilder<KXGameControllerOnHeliVsFlakScene>& t);

  // --- fields (content names) ---
  HeliType _helyType = HeliType::realHeli;
  quelmo::Ref<quelmo::SceneObject> KeyListPanel;
  quelmo::Ref<quelmo::SceneObject> heliStartingPos;
  std::shared_ptr<const quelmo::Template> playerHeliRealPrefab;
  std::shared_ptr<const quelmo::Template> playerHeliCubesPrefab;

  // --- operations (by name) ---
  void gotGoMainMenuButton(quelmo::Ref<quelmo::SceneObject> _go);
  void gotButtonShowCommandList(quelmo::Ref<quelmo::SceneObject> _go);

  void onStart() override;
};

}  // namespace TarnHeliproject
