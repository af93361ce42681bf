/*
 * Switches the selector panel, the touch controls and the chat together through Open and Close,
 * with Toggle choosing between them. Whether it is open is read from the panel's own active flag,
 * not from a copy, so a change made elsewhere counts too. `panel` is required by Open and Close,
 * while the other references may be empty.
 */
#include "world/VehicleSelector.h"

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/input/input.h"
#include "platform/packages/handling.h"
#include "platform/ui/gui.h"
#include "world/DVM_VantroDemo.h"

void VehicleSelector::reflect(quelmo::TypeBuilder<VehicleSelector>& t) {
  t.field("panel", &VehicleSelector::panel);
  t.field("chatSwitch", &VehicleSelector::chatSwitch);
  t.field("manager", &VehicleSelector::manager);
  t.field("presetLabel", &VehicleSelector::presetLabel);
  t.field("reopenButton", &VehicleSelector::reopenButton);
  t.field("touchControls", &VehicleSelector::touchControls);
  t.field("toggleKey", &VehicleSelector::toggleKey);
  t.op<&VehicleSelector::Open>("Open");
  t.op<&VehicleSelector::Close>("Close");
  t.op<&VehicleSelector::Toggle>("Toggle");
}

bool VehicleSelector::isOpen() const {
  const quelmo::SceneObject* p = panel.get();
  return p && p->activeSelf();
}

void VehicleSelector::onStart() {
  if (quelmo::SceneObject* p = panel.get()) p->setActive(false);
  // Content's choice has to be read before the next line hides the controls; read afterwards it
  // would be false and they would never come back.
  if (quelmo::SceneObject* t = touchControls.get()) touchWanted_ = t->activeSelf();
  showTouchControls(false);
}

void VehicleSelector::showTouchControls(bool on) {
  if (quelmo::SceneObject* t = touchControls.get()) t->setActive(on && touchWanted_);
}

void VehicleSelector::Open() {
  opened_ = true;
  showTouchControls(false);
  panel->setActive(true);
  // Close leaves this button active, so it stays available while the panel is hidden.
  if (quelmo::SceneObject* b = reopenButton.get()) b->setActive(true);
  if (quelmo::SceneObject* chat = chatSwitch.get()) chat->sendMessage("chatOff");
}

void VehicleSelector::Close() {
  panel->setActive(false);
  showTouchControls(true);
  if (quelmo::SceneObject* chat = chatSwitch.get()) chat->sendMessage("chatOn");
}

void VehicleSelector::Toggle() {
  if (isOpen())
    Close();
  else
    Open();
}

std::string VehicleSelector::presetText() const {
  // The preset in force comes from the engine and the chosen one from the manager; the line names
  // both only while they differ, and just the first without a manager.
  const int now = quelmo::packages::globalHandlingPreset(engine());
  std::string text = std::string("Handling: ") + quelmo::packages::presetName(now);
  if (const DVM_VantroDemo* m = manager.get(); m && m->selectedBehaviorIndex != now)
    text += std::string(" (chosen: ") + quelmo::packages::presetName(m->selectedBehaviorIndex) + ", RESTART applies it)";
  return text;
}

void VehicleSelector::onFrame() {
  if (isOpen())
    if (quelmo::ui::Text* label = presetLabel.get()) label->text = presetText();
  // The key does nothing before the first Open, nor while the chat is open, so a key press meant
  // for the chat does not move the panel.
  if (opened_ && !quelmo::ui::Gui::chatOpen() && quelmo::inputOf(engine()).getKeyDown(toggleKey)) Toggle();
}
