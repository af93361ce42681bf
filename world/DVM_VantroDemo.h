#pragma once

// The spawn manager of the shared world, on the scene object "DVMCanvas Vantro" (whose scene-placed
// networked view carries "KickFromCarRPC"). Each selection button calls one spawn operation; before it
// instantiates, every avatar kind the operation replaces is destroyed through the room service when the
// local player owns it, so a player owns at most one avatar at a time:
//
//   operation         camera1 camera2 help      mouse-look  removes own ...
//   Spawn (cars)      on      off     CarHelp   no          car, heli, bike, walker, the "stopped" car
//   Spawn2 (police)   on      off     MotoHelp  no          car, heli, bike, walker
//   Spawn7 (sport)    on      off     MotoHelp  yes         car, heli, bike, walker
//   Spawn8 (heli)     off     on      heliHelp  no          car, heli, bike, walker
//   SpawnThirdPerson  on      off     CarHelp   yes         heli, bike, walker (own cars only lose control)
//
// The local player's own avatars are told by the flags that only the owner's copy sets: a car's
// `canControl`, a bike's `activeControl`, a helicopter's `controlledByInput`, a walker's `canMove`
// (RPGMovement, read by name so this folder needs nothing of the character's).
//
// Cars come from `selectableVehicles` ("VantroVehicles/" + the template object's name) after a 1 s
// wait that gathers presses: several car buttons within it give one car, the last one chosen (`once`
// counts the requests). Leaving: RestartScene and Quit turn out the passengers, wait 2 s, leave the room
// and load "demo scene2" or "Menu"; a lost connection (unless a restart has begun) and a left room go
// back to "Menu" with incoming traffic paused.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/net/room_callbacks.h"
#include "platform/core/engine.h"

namespace quelmo::packages {
class CarCamera;
}

class DVM_VantroDemo : public quelmo::net::NetworkBehaviour, public quelmo::net::RoomCallbacks {
 public:
  static constexpr const char* kTypeName = "DVM_VantroDemo";
  static void reflect(quelmo::TypeBuilder<DVM_VantroDemo>& t);

  static constexpr const char* kResourceFolder = "VantroVehicles/";
  static constexpr const char* kPoliceBike = "VantroVehicles/MotorbikePolice";
  static constexpr const char* kSportBike = "VantroVehicles/MotobikeSport";
  static constexpr const char* kHelicopter = "VantroVehicles/KXHelicopterReal";
  static constexpr const char* kWalkingMan = "VantroVehicles/bandit";
  static constexpr const char* kWalkingWoman = "VantroVehicles/GangWoman";
  static constexpr const char* kWorldScene = "demo scene2";
  static constexpr const char* kMenuScene = "Menu";
  static constexpr float kCarSpawnWait = 1.0f;  // s the car routine gathers presses
  static constexpr float kLeaveWait = 2.0f;     // s before leaving the room / loading "Menu"
  // The background loading priority the return to "Menu" asks for (higher loads sooner).
  static constexpr int kHighLoadingPriority = 2;
  static constexpr float kLoadReady = 0.9f;  // load progress once only the switch is left
  static constexpr int kHeliSpawnPoints = 6;  // Spawn8 draws one of the first six of heliPos

  // --- fields (scene-set unless noted) ---
  quelmo::Ref<quelmo::SceneObject> newVehicle;  // the last car spawned here
  quelmo::Ref<quelmo::SceneObject> radio;       // carries the radio (pauseRadio)
  quelmo::Ref<quelmo::SceneObject> rcCamera;    // the car camera rig; hidden while walking
  // The car templates offered ("VantroVehicles/CarSports", ...); each one's resource name, the last
  // part of its path, is what the car spawn instantiates under "VantroVehicles/".
  std::vector<std::shared_ptr<const quelmo::Template>> selectableVehicles;
  int32_t selectedCarIndex = 0;
  int32_t selectedBehaviorIndex = 0;
  bool rest = false;  // a restart has begun: a lost connection does not lead to "Menu"
  quelmo::Ref<quelmo::SceneObject> MyCamera;  // the walking view, with a MouseLook
  quelmo::Ref<quelmo::SceneObject> heliHelp;
  quelmo::Ref<quelmo::SceneObject> CarHelp;
  quelmo::Ref<quelmo::SceneObject> MotoHelp;
  quelmo::Ref<quelmo::SceneObject> camera1;  // cars, bikes and walking
  quelmo::Ref<quelmo::SceneObject> camera2;  // the helicopter
  std::vector<quelmo::Ref<quelmo::SceneObject>> heliPos;
  int32_t once = 0;  // car requests since the car routine last finished
  quelmo::Ref<quelmo::SceneObject> chars;  // the walking character last spawned here

  // --- spawn operations (selection buttons) ---
  void Spawn();
  void Spawn1();
  void Spawn2();
  void Spawn3();
  void Spawn4();
  void Spawn5();
  void Spawn6();
  void Spawn7();
  void Spawn8();
  void Spawn9();
  void Spawn10();
  void Spawn11();
  void Spawn12();
  void Spawn13();
  void Spawn14();
  void Spawn15();
  void Spawn16();
  void Spawn17();
  void SpawnThirdPerson();

  // --- other operations ---
  void SelectVehicle(int32_t index);
  void SelectBehavior(int32_t index);
  // Applies selectedBehaviorIndex (0..5) as the car package's handling preset and restarts; any other
  // index does nothing.
  void InitBehavior();
  // The driver gets back into newVehicle.
  void DeleteThirdPerson();
  // Sends "KickFromCarRPC" to every peer, this one included (not buffered).
  void KickFromCar();
  // Every "passenger" car of this peer's scene gets a walking character beside it; "State" = "notpass".
  void KickFromCarRPC();
  void SendCarExit();
  // A heat-seeking missile from newVehicle's launcher; nothing when it has none (the cars).
  void MobileFire();
  void RestartScene();
  void Quit();

  // --- room service ---
  void onStart() override;
  void onConnectedToMaster() override;
  // A lost connection: "Disconnected from Vantro", the kick, and (unless a restart has begun) back to
  // "Menu". An attempt that never reached the service is the lobby's to retry and leads nowhere.
  void onDisconnected(quelmo::net::DisconnectReason reason) override;
  void onLeftRoom() override;

  // The car camera (in camera1's rig) and the helicopter's chase camera (in camera2's), or null.
  quelmo::packages::CarCamera* carCamera() const;
  quelmo::packages::CarCamera* secondCarCamera() const;
  // The local player's own avatars of each kind (owner flag set), in scene order.
  std::vector<quelmo::SceneObject*> ownCars() const;
  std::vector<quelmo::SceneObject*> ownBikes() const;
  std::vector<quelmo::SceneObject*> ownHelicopters() const;
  std::vector<quelmo::SceneObject*> ownWalkers() const;
  // The template path a press of Spawn would use now ("" when the index is outside the list).
  std::string selectedCarPath() const;

 private:
  enum class Help { Car, Moto, Heli };
  void showRigs(bool car, Help help);
  void applyMouseLook();
  void removeOwn(bool cars, bool helicopters, bool bikes, bool walkers);
  void destroyNetworked(quelmo::SceneObject& o);
  void spawnCarIndex(int32_t index);
  void spawnBike(const char* path, bool mouseLook, bool removeWalker);
  // The walking template for the preference "Sex", or null for anything but "man" / "woman".
  const char* walkingTemplate() const;
  quelmo::Routine carSpawnRoutine();
  quelmo::Routine leaveRoutine(std::string scene);
  quelmo::Routine returnToMenuRoutine();

  bool reachedService_ = false;  // connected since the last disconnection
};
