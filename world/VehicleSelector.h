#pragma once

// The vehicle selector of the shared world: a panel of buttons (one per spawn operation, the handling
// presets, kick, restart, quit) that START opens and `toggleKey` (Tab) opens and closes again afterwards.
// Opening sends "chatOff" to `chatSwitch` (the chat hides, the dashboard steps aside), closing sends
// "chatOn". The panel's buttons bind their spawn operation and then Close; `reopenButton` (the
// pointer's and the touch screen's way back) shows from the first opening on. `touchControls` (the
// vehicle touch buttons, where content shows them) stay hidden until the selector first closes, and while
// it is open: in the lobby and over the panel they would only be in the way.
//   {"type": "VehicleSelector", "fields": {"panel": {"ref": "Canvas/Selector"},
//    "chatSwitch": {"ref": "Lobby Manager"}, "manager": {"ref": "DVMCanvas Vantro"},
//    "presetLabel": {"ref": "Canvas/Selector/Preset/Label"}}}

#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

class DVM_VantroDemo;

class VehicleSelector : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "VehicleSelector";
  static void reflect(quelmo::TypeBuilder<VehicleSelector>& t);

  quelmo::Ref<quelmo::SceneObject> panel;
  quelmo::Ref<quelmo::SceneObject> chatSwitch;  // carries ChatOff
  quelmo::Ref<DVM_VantroDemo> manager;          // read for the preset line
  quelmo::Ref<quelmo::ui::Text> presetLabel;    // "Handling: racing", with the pending choice
  quelmo::Ref<quelmo::SceneObject> reopenButton;  // shown once START has opened the selector
  quelmo::Ref<quelmo::SceneObject> touchControls;
  std::string toggleKey = "Tab";

  void Open();
  void Close();
  void Toggle();
  bool isOpen() const;
  // The preset line as shown.
  std::string presetText() const;

  void onStart() override;
  void onFrame() override;

 private:
  void showTouchControls(bool on);

  bool opened_ = false;  // START opened it once: from then on the key works
  bool touchWanted_ = false;  // content shows the touch controls (the touch variant)
};
