#include "lobby/DVM_VantroManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "lobby/nameFromAPI.h"
#include "platform/net/net_system.h"
#include "platform/ui/gui_system.h"
#include "world/VantroTime.h"

using quelmo::net::netOf;
using quelmo::ui::GuiRect;

void DVM_VantroManager::reflect(quelmo::TypeBuilder<DVM_VantroManager>& t) {
  t.field("startButton", &DVM_VantroManager::startButton);
  t.field("chat", &DVM_VantroManager::chat);
  t.field("playerName", &DVM_VantroManager::playerName);
  t.field("mename", &DVM_VantroManager::mename);
  t.field("roomsName", &DVM_VantroManager::roomsName);
  t.field("numroom", &DVM_VantroManager::numroom);
  t.op("ConnectToServer", &DVM_VantroManager::ConnectToServer);
  t.op("SetPlayerName", &DVM_VantroManager::SetPlayerName);
  t.op("SetPlayerName2", &DVM_VantroManager::SetPlayerName2);
}

void DVM_VantroManager::setRates() {
  auto& net = netOf(engine());
  net.setSendRate(kSendRate);
  net.setSendRateOnSerialize(kSendRate);
}

void DVM_VantroManager::onStart() {
  setRates();
  playerName->object().setActive(false);
  startButton->setActive(false);
  chat->setActive(false);
  ConnectToServer();
  const int n = engine().randomInt(0, 9999);
  numroom = static_cast<float>(n);
  roomsName = std::to_string(n);
  profanFilter = quelmo::Ref<ProfanFilterForNickname>(object().getComponent<ProfanFilterForNickname>());
  startRoutine(prefillName());
}

quelmo::Routine DVM_VantroManager::prefillName() {
  co_await quelmo::wait(3);
  playerName->setText(nameFromAPI::mefirstname(engine()));
}

quelmo::Routine DVM_VantroManager::showStartButton() {
  co_await quelmo::wait(1);
  startButton->setActive(true);
}

void DVM_VantroManager::ConnectToServer() {
  log().info("Connecting To Vantro Server");
  cancelInvoke("ConnectToServer");
  retryAt_ = -1;
  auto& net = netOf(engine());
  if (net.connected()) net.disconnect();
  net.connectUsingSettings(kGameVersion);
}

void DVM_VantroManager::onJoinedLobby() {
  log().info("Joined Lobby");
  // Joining a random room and, failing that, creating ours is one step on the service, so players who
  // start at the same moment share a room. A room it created comes as a failed random join first.
  netOf(engine()).joinRandomOrCreateRoom(roomsName, kMaxPlayers);
}

void DVM_VantroManager::onRandomJoinFailed(quelmo::net::RefusalCode, const std::string&) {
  log().info("Joining to random room has failed!, Creating new room...");
  auto& net = netOf(engine());
  if (!net.inRoom()) net.createRoom(roomsName, kMaxPlayers);  // unless the service made it already
}

void DVM_VantroManager::onConnectedToMaster() { reachedService_ = true; }

void DVM_VantroManager::onDisconnected(quelmo::net::DisconnectReason reason) {
  using quelmo::net::DisconnectReason;
  const bool lost = reachedService_;
  reachedService_ = false;
  // Asked for, or refused for good (another game version, application): nothing to try again. A lost
  // connection leads out of the world; an attempt from here would outlive it.
  if (lost || reason == DisconnectReason::None || reason == DisconnectReason::Replaced ||
      reason == DisconnectReason::ProtocolVersion || reason == DisconnectReason::AppRejected) {
    return;
  }
  const double wait = backoff_.next(engine().randomValue());
  retryAt_ = engine().time() + wait;
  invoke("ConnectToServer", static_cast<float>(wait));
}

double DVM_VantroManager::retryIn() const {
  return retryAt_ < 0 ? -1 : std::max(0.0, retryAt_ - engine().time());
}

void DVM_VantroManager::onJoinedRoom() {
  backoff_.reset();
  log().info("Joined Room");
  playerName->object().setActive(true);
  quelmo::SceneObject* sky = find("Nivra[Sky] Controller");
  if (!sky) throw std::runtime_error("no scene object \"Nivra[Sky] Controller\"");
  auto* time = sky->getComponent<VantroTime>();
  if (!time) throw std::runtime_error("\"Nivra[Sky] Controller\" carries no VantroTime");
  time->callMaster();
}

void DVM_VantroManager::SetPlayerName(std::string name) {
  setRates();
  netOf(engine()).setPlayerName(name);
  chat->setActive(false);
  startRoutine(showStartButton());
}

void DVM_VantroManager::SetPlayerName2() {
  setRates();
  // The filter is what sets the name on this path: without one the hook ends here, before anything
  // is hidden, and says what the scene lacks.
  ProfanFilterForNickname* filter = profanFilter.get();
  if (!filter)
    throw std::runtime_error("SetPlayerName2 on " + object().path() +
                             " needs a ProfanFilterForNickname on the same object; the name is not set");
  filter->nick = mename->text;
  filter->GetName();
  playerName->object().setActive(false);
  chat->setActive(false);
  startRoutine(showStartButton());
}

void DVM_VantroManager::onGui() {
  quelmo::ui::Gui& gui = quelmo::ui::GuiSystem::of(engine()).immediate();
  auto& net = netOf(engine());
  const int w = gui.screenSize().x / 2;
  if (!net.connected()) gui.setColor({1, 0, 0, 1});
  gui.label(GuiRect{float(w - 20), 5, 100, 20}, net.connectionStateName());
  gui.setColor({1, 1, 1, 1});
  gui.label(GuiRect{float(w - 100), 5, 100, 20}, "Online: " + std::to_string(net.playerCountInRoom()) + "/" +
                                                     std::to_string(net.playersOnService()));
  // The problem line (520 px) and RETRY (90 px) below it stay clear of the top right corner, where the
  // clock (170 px, 10 px in) and below it the view settings row (402 px, from 70 px down) stand: centred
  // on the screen where that leaves room, else moved left.
  const float clockLeft = gui.screenSize().x - 190.0f, viewRowLeft = gui.screenSize().x - 422.0f;
  if (!net.connected()) drawConnectionProblem(gui, std::min({float(w), clockLeft - 260, viewRowLeft - 45}));
}

void DVM_VantroManager::drawConnectionProblem(quelmo::ui::Gui& gui, float centre) {
  const auto& problem = netOf(engine()).connectionProblem();
  if (problem.empty()) return;
  std::string text = "Cannot reach the room server at " + problem.address + ": " + problem.reason + ".";
  if (const double wait = retryIn(); wait >= 0) {
    text += " Trying again in " + std::to_string(static_cast<int>(std::ceil(wait))) + " s.";
  } else if (netOf(engine()).connectionState() == quelmo::net::ConnectionState::Connecting) {
    text += " Trying again now.";
  }
  gui.setColor({1, 0.85f, 0.3f, 1});
  // Two lines: the address and reason, then when it tries again.
  gui.label(GuiRect{centre - 260, 28, 520, 40}, text);
  gui.setColor({1, 1, 1, 1});
  if (gui.button(GuiRect{centre - 45, 72, 90, 26}, "RETRY")) ConnectToServer();
}
