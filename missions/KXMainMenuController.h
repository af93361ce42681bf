#pragma once

// The demo menu. Its buttons carry touch bridges that send their own scene object to gotButtonClick, and
// its quality toggles to setQuality; the buttons are told apart by the exact names of their objects:
//   "ButtonGameHeliReal" / "ButtonGameCubeHeli"  the helicopter model into KXStaticVariable, then
//                                                "DemoHeliScene" in the background
//   "ButtonDemo2D"                               "DemoHeliScene2D" in the background
//   "ButtonGoToHeliVsFlak"                       "DemoHeliVsFlak" at once
//   "ButtonDemo2DFakeHeli"                       "fakeHeliScene" at once
//   "ButtonEmptyScene"                           "emptyScene" at once
//   "ButtonGoToMultiplayer"                      "demoMultiplayerMainMenu" at once (hidden at the start)
//   "ButtonQuibrel"                              the store page (store.json, see store_page.h) in the
//                                                desktop's browser, through the safe web opener
// Any other name (another case, a trailing blank) does nothing. Only the two mission buttons write
// KXStaticVariable, so what they wrote stays for the rest of the run.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/toggle.h"

namespace TarnHeliproject {

class KXMainMenuController : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXMainMenuController";
  static void reflect(quelmo::TypeBuilder<KXMainMenuController>& t);

  // The quality choices; each toggle's object is "ToggleQ_0", "ToggleQ_1" or "ToggleQ_2".
  std::vector<quelmo::Ref<quelmo::ui::Toggle>> qualityToggle;

  // --- operations (by name) ---
  void gotButtonClick(quelmo::Ref<quelmo::SceneObject> _go);
  // Each toggle that is on, in array order, sets its level (the last one wins); then logs
  // "Quality ------------> : <level>" with the engine's level, also when none is on.
  void setQuality(quelmo::Ref<quelmo::SceneObject> _go);

  void onStart() override;

 private:
  void openStorePage();
};

}  // namespace TarnHeliproject
