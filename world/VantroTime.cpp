/*
 * Shares one peer's time through two remote calls: callMaster reaches callMasterclient on the
 * master client, which runs setonClients, and that reads the sky there and sends setTime to all.
 * Beside this, checkTimeRoutine refreshes the labels and the night light from the local sky, and
 * onFrame starts its next round once `backCoroutine` is true. Both paths use sky(), so `atc` must
 * be set in content or found by onCreate first.
 */
#include "world/VantroTime.h"

using quelmo::net::CallTarget;
using quelmo::packages::SkyController;

void VantroTime::reflect(quelmo::TypeBuilder<VantroTime>& t) {
  t.field("addLight", &VantroTime::addLight);
  t.field("hoursText", &VantroTime::hoursText);
  t.field("dayText", &VantroTime::dayText);
  t.field("monthText", &VantroTime::monthText);
  t.field("backCoroutine", &VantroTime::backCoroutine);
  t.field("atc", &VantroTime::atc);
  t.op("callMaster", &VantroTime::callMaster);
  t.op("setonClients", &VantroTime::setonClients);
  t.op("checkTime", &VantroTime::checkTime);
  t.remoteCall("callMasterclient", &VantroTime::callMasterclient);
  t.remoteCall("setTime", &VantroTime::setTime);
}

void VantroTime::applyNightLight(quelmo::SceneObject& light, float t) {
  // The tests run in order and the last match wins: at 22 the second switches the light off and
  // the third on again, while at exactly 20 it stays off.
  if (t < 4) light.setActive(true);
  if (t > 4) light.setActive(false);
  if (t > 20) light.setActive(true);
}

SkyController& VantroTime::sky() {
  // A missing sky controller ends the hook (Ref throws when empty).
  return *atc;
}

void VantroTime::onCreate() {
  if (!atc) {
    if (auto* own = object().getComponent<SkyController>()) atc = quelmo::Ref<SkyController>(own);
  }
}

void VantroTime::callMaster() {
  if (auto* view = networkView()) view->rpc("callMasterclient", CallTarget::MasterClient, false);
}

void VantroTime::callMasterclient() {
  log().info("callmasterclient");
  setonClients();
}

void VantroTime::setonClients() {
  log().info("setonclients");
  SkyController& s = sky();
  if (auto* view = networkView()) {
    view->rpc("setTime", CallTarget::All, false, s.timeOfDay, s.day, s.month);
  }
}

void VantroTime::setTime(float time, int32_t setday, int32_t setmonth) {
  SkyController& s = sky();
  s.setTimeOfDay(time);
  s.setDay(setday);
  // The sky keeps days within its own month (day 31 becomes 30 in a month of 30), so the label shows
  // the day the sky took, never one it does not show.
  dayText->text = dayLabel(s.day);
  monthText->text = std::to_string(setmonth);
  applyNightLight(*addLight, time);
}

void VantroTime::onStart() {
  // Only the hour is written at once; the day and month labels wait for setTime or for the first
  // refresh, 30 s later.
  hoursText->text = std::to_string(sky().hour());
  checkTime();
}

void VantroTime::checkTime() {
  startRoutine(checkTimeRoutine());
}

quelmo::Routine VantroTime::checkTimeRoutine() {
  // Cleared before the wait and set again only at the end, otherwise onFrame would start a further
  // round in each frame of the 30 s.
  backCoroutine = false;
  co_await quelmo::wait(kRefreshSeconds);
  SkyController& s = sky();
  hoursText->text = std::to_string(s.hour());
  dayText->text = dayLabel(s.day);
  monthText->text = std::to_string(s.month);
  applyNightLight(*addLight, s.timeOfDay);
  backCoroutine = true;
}

void VantroTime::onFrame() {
  if (backCoroutine) checkTime();
}
