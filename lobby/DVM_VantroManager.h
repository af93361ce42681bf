#pragma once

// The lobby manager of the online world: connects to the room service, joins a random room or creates
// one (a random number 0..9999, at most 8 players), asks the master client for the time of day, lets
// the player confirm a nickname (as typed, or through the nickname filter) and shows the start button
// 1 s later. Draws the connection state and player counts as a status line at the top.
//
// When the service cannot be reached or the connection is lost unasked, a second line says which
// address was tried and why it failed, and a RETRY button connects again at once. An attempt that never
// got through is tried again by itself after a growing wait (ReconnectBackoff), and a connection that
// works joins a room as at the start; a connection that was lost after it got through is not: the
// world's spawn manager takes the player back to "Menu" (or on into the restarted world).

#include <string>

#include "lobby/ProfanFilterForNickname.h"
#include "platform/core/behaviour.h"
#include "platform/net/reconnect_backoff.h"
#include "platform/net/room_callbacks.h"
#include "platform/ui/gui.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

class DVM_VantroManager : public quelmo::Behaviour, public quelmo::net::RoomCallbacks {
 public:
  static constexpr const char* kTypeName = "DVM_VantroManager";
  static void reflect(quelmo::TypeBuilder<DVM_VantroManager>& t);

  static constexpr const char* kGameVersion = "Quelmo_2_UPD";
  static constexpr int kSendRate = 10;
  static constexpr int kMaxPlayers = 8;

  quelmo::Ref<quelmo::SceneObject> startButton;
  quelmo::Ref<quelmo::SceneObject> chat;
  quelmo::Ref<quelmo::ui::InputField> playerName;
  quelmo::Ref<quelmo::ui::Text> mename;
  std::string roomsName;
  float numroom = 0;
  quelmo::Ref<ProfanFilterForNickname> profanFilter;

  void ConnectToServer();
  void SetPlayerName(std::string name);
  void SetPlayerName2();

  void onStart() override;
  void onGui() override;
  void onJoinedLobby() override;
  void onRandomJoinFailed(quelmo::net::RefusalCode code, const std::string& message) override;
  void onJoinedRoom() override;
  void onConnectedToMaster() override;
  void onDisconnected(quelmo::net::DisconnectReason reason) override;

  // Seconds of game time until the next attempt by itself; negative when none is planned.
  double retryIn() const;

 private:
  void setRates();
  quelmo::Routine prefillName();
  quelmo::Routine showStartButton();
  void drawConnectionProblem(quelmo::ui::Gui& gui, float centre);

  quelmo::net::ReconnectBackoff backoff_;
  double retryAt_ = -1;  // game time of the next attempt, -1 for none
  bool reachedService_ = false;  // the service accepted this connection
};
