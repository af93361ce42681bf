#pragma once

// The shared time of day. Every peer runs its own sky controller; whenever a peer enters the room it
// asks the master client (callMaster), which sends its time of day, day and month to every peer
// (setTime). Also keeps the hour, day and month labels (refreshed every 30 s) and the extra night light.

#include <cstdint>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/packages/sky_controller.h"
#include "platform/ui/text.h"

class VantroTime : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "VantroTime";
  static void reflect(quelmo::TypeBuilder<VantroTime>& t);

  quelmo::Ref<quelmo::SceneObject> addLight;
  quelmo::Ref<quelmo::ui::Text> hoursText;
  quelmo::Ref<quelmo::ui::Text> dayText;
  quelmo::Ref<quelmo::ui::Text> monthText;
  bool backCoroutine = false;
  quelmo::Ref<quelmo::packages::SkyController> atc;  // this object's own when not set

  static constexpr float kRefreshSeconds = 30.0f;

  // On the extra light: on before 4 h, off after 4 h, on again after 20 h; exactly 4 h leaves it.
  static void applyNightLight(quelmo::SceneObject& light, float timeOfDay);
  static std::string dayLabel(int32_t day) { return std::to_string(day) + " /"; }

  void callMaster();
  void callMasterclient();
  void setonClients();
  void setTime(float time, int32_t setday, int32_t setmonth);
  void checkTime();

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

 private:
  quelmo::Routine checkTimeRoutine();
  quelmo::packages::SkyController& sky();
};
