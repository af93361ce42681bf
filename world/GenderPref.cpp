/*
 * Shows one of two driver figures, or neither, through remote calls that the receiving methods
 * accept from the owner alone. onStart, DriverIn and onPlayerEntered all announce through
 * sendGender, which passes on the preference read in onStart; DriverExit sends the call that hides
 * both figures. driverIn_ decides whether a joiner is told the figure again.
 */
#include "world/GenderPref.h"

#include "platform/core/type_registry.h"
#include "platform/storage/storage_system.h"

using quelmo::net::CallTarget;

void GenderPref::reflect(quelmo::TypeBuilder<GenderPref>& t) {
  t.field("modelMan", &GenderPref::modelMan);
  t.field("modelWoman", &GenderPref::modelWoman);
  t.field("getGender", &GenderPref::getGender);
  t.op("DriverIn", &GenderPref::DriverIn);
  t.op("DriverExit", &GenderPref::DriverExit);
  t.remoteCall("SetGender", &GenderPref::SetGender);
  t.remoteCall("driverExitRPC", &GenderPref::driverExitRPC);
}

void GenderPref::onStart() {
  // Each peer reads its own preference, so on a copy owned by someone else this is not the
  // driver's gender.
  getGender = quelmo::preferencesOf(engine()).getString("Sex", "No Name");
  if (isMine()) {
    driverIn_ = true;
    sendGender(CallTarget::All);
  }
}

void GenderPref::sendGender(CallTarget target) {
  if (quelmo::net::NetworkView* view = networkView()) view->rpc("SetGender", target, false, getGender);
}

void GenderPref::DriverIn() {
  driverIn_ = true;
  sendGender(CallTarget::All);
}

void GenderPref::DriverExit() {
  // Cleared so that onPlayerEntered stops announcing; later joiners then get just the buffered
  // exit.
  driverIn_ = false;
  if (quelmo::net::NetworkView* view = networkView()) view->rpc("driverExitRPC", CallTarget::All, true);
}

void GenderPref::onPlayerEntered(const quelmo::net::RoomPlayer&) {
  // The joiner gets the car and its buffered calls before this, so the figure lands after any old exit.
  if (isMine() && driverIn_) sendGender(CallTarget::Others);
}

void GenderPref::SetGender(std::string param) {
  // The figure is the owner's to announce; a call forged by another peer is refused.
  if (!callFromOwner()) {
    log().warning("SetGender refused: not sent by the owner of " + object().name());
    return;
  }
  // Other values, such as the default "No Name", leave both figures as they were.
  if (param == "man") {
    modelMan->setActive(true);
    modelWoman->setActive(false);
  } else if (param == "woman") {
    modelMan->setActive(false);
    modelWoman->setActive(true);
  }
}

void GenderPref::driverExitRPC() {
  if (!callFromOwner()) {
    log().warning("driverExitRPC refused: not sent by the owner of " + object().name());
    return;
  }
  if (!modelMan) return;
  modelMan->setActive(false);
  modelWoman->setActive(false);
}
