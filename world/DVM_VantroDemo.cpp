/*
 * Swaps the player's avatar (car, motorbike, helicopter or walking character) in a networked scene
 * and handles leaving that scene. The Spawn operations show the matching camera rig and help,
 * remove the avatars under this player's control and create the new one through the network
 * system; cars do the last step in a coroutine after a wait. newVehicle holds the last car and
 * chars the last walker, for the touch buttons and DeleteThirdPerson. A wanted exit goes through
 * leaveRoutine, a lost connection or a left room through returnToMenuRoutine, and rest keeps a
 * restart from being taken for a lost connection.
 */
#include "world/DVM_VantroDemo.h"

#include <stdexcept>

#include "helicopter/KXHelicopterScript.h"
#include "platform/core/type_registry.h"
#include "platform/net/net_system.h"
#include "platform/packages/bike_controller.h"
#include "platform/packages/car_camera.h"
#include "platform/packages/car_controller.h"
#include "platform/packages/handling.h"
#include "platform/packages/mouse_look.h"
#include "platform/storage/storage_system.h"
#include "weapons/KXHeliMissileLauncer.h"

using quelmo::Quat;
using quelmo::Ref;
using quelmo::SceneObject;
using quelmo::Vec3;
using quelmo::net::CallTarget;
using quelmo::net::netOf;
using quelmo::packages::BikeController;
using quelmo::packages::CarCamera;
using quelmo::packages::CarController;

namespace {

// The walking character's behaviour and its owner flag, read by name.
constexpr const char* kWalkerType = "RPGMovement";
constexpr const char* kWalkerOwnerFlag = "canMove";

bool walkerIsOwn(const SceneObject& o) {
  quelmo::Component* c = o.getComponent(kWalkerType);
  if (!c) return false;
  const quelmo::FieldInfo* flag = c->typeInfo().findField(kWalkerOwnerFlag);
  // A missing field, or a value that does not read as a bool, counts as not the player's own.
  return flag && flag->get(*c).asBool().value_or(false);
}

std::string resourceName(const quelmo::Template& t) {
  const std::string& path = t.path();
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void DVM_VantroDemo::reflect(quelmo::TypeBuilder<DVM_VantroDemo>& t) {
  t.field("newVehicle", &DVM_VantroDemo::newVehicle);
  t.field("radio", &DVM_VantroDemo::radio);
  t.field("rcCamera", &DVM_VantroDemo::rcCamera);
  t.field("selectableVehicles", &DVM_VantroDemo::selectableVehicles);
  t.field("selectedCarIndex", &DVM_VantroDemo::selectedCarIndex);
  t.field("selectedBehaviorIndex", &DVM_VantroDemo::selectedBehaviorIndex);
  t.field("rest", &DVM_VantroDemo::rest);
  t.field("MyCamera", &DVM_VantroDemo::MyCamera);
  t.field("heliHelp", &DVM_VantroDemo::heliHelp);
  t.field("CarHelp", &DVM_VantroDemo::CarHelp);
  t.field("MotoHelp", &DVM_VantroDemo::MotoHelp);
  t.field("camera1", &DVM_VantroDemo::camera1);
  t.field("camera2", &DVM_VantroDemo::camera2);
  t.field("heliPos", &DVM_VantroDemo::heliPos);
  t.field("once", &DVM_VantroDemo::once);
  t.field("chars", &DVM_VantroDemo::chars);
  t.op<&DVM_VantroDemo::Spawn>("Spawn");
  t.op<&DVM_VantroDemo::Spawn1>("Spawn1");
  t.op<&DVM_VantroDemo::Spawn2>("Spawn2");
  t.op<&DVM_VantroDemo::Spawn3>("Spawn3");
  t.op<&DVM_VantroDemo::Spawn4>("Spawn4");
  t.op<&DVM_VantroDemo::Spawn5>("Spawn5");
  t.op<&DVM_VantroDemo::Spawn6>("Spawn6");
  t.op<&DVM_VantroDemo::Spawn7>("Spawn7");
  t.op<&DVM_VantroDemo::Spawn8>("Spawn8");
  t.op<&DVM_VantroDemo::Spawn9>("Spawn9");
  t.op<&DVM_VantroDemo::Spawn10>("Spawn10");
  t.op<&DVM_VantroDemo::Spawn11>("Spawn11");
  t.op<&DVM_VantroDemo::Spawn12>("Spawn12");
  t.op<&DVM_VantroDemo::Spawn13>("Spawn13");
  t.op<&DVM_VantroDemo::Spawn14>("Spawn14");
  t.op<&DVM_VantroDemo::Spawn15>("Spawn15");
  t.op<&DVM_VantroDemo::Spawn16>("Spawn16");
  t.op<&DVM_VantroDemo::Spawn17>("Spawn17");
  t.op<&DVM_VantroDemo::SpawnThirdPerson>("SpawnThirdPerson");
  t.op("SelectVehicle", &DVM_VantroDemo::SelectVehicle);
  t.op("SelectBehavior", &DVM_VantroDemo::SelectBehavior);
  t.op<&DVM_VantroDemo::InitBehavior>("InitBehavior");
  t.op<&DVM_VantroDemo::DeleteThirdPerson>("DeleteThirdPerson");
  t.op<&DVM_VantroDemo::KickFromCar>("KickFromCar");
  t.op<&DVM_VantroDemo::SendCarExit>("SendCarExit");
  t.op<&DVM_VantroDemo::MobileFire>("MobileFire");
  t.op<&DVM_VantroDemo::RestartScene>("RestartScene");
  t.op<&DVM_VantroDemo::Quit>("Quit");
  t.remoteCall("KickFromCarRPC", &DVM_VantroDemo::KickFromCarRPC);
}

// --- look-ups ---

CarCamera* DVM_VantroDemo::carCamera() const {
  // The rig in camera1 is searched first; the one in rcCamera counts only when the first is unset
  // or holds no CarCamera.
  if (SceneObject* rig = camera1.get())
    if (CarCamera* c = rig->getComponentInChildren<CarCamera>(true)) return c;
  if (SceneObject* rig = rcCamera.get())
    if (CarCamera* c = rig->getComponentInChildren<CarCamera>(true)) return c;
  return nullptr;
}

CarCamera* DVM_VantroDemo::secondCarCamera() const {
  SceneObject* rig = camera2.get();
  return rig ? rig->getComponentInChildren<CarCamera>(true) : nullptr;
}

// Objects on their way out (destroyed at the end of this frame) no longer count as anyone's avatar.
std::vector<SceneObject*> DVM_VantroDemo::ownCars() const {
  // The list is a snapshot, so removeOwn can have its objects destroyed without disturbing a
  // search in progress. canControl decides what is listed, which is why code that clears this flag
  // must read the list beforehand.
  std::vector<SceneObject*> out;
  for (CarController* c : engine().findObjectsOfType<CarController>())
    if (c->canControl && !c->object().destroyPending()) out.push_back(&c->object());
  return out;
}

std::vector<SceneObject*> DVM_VantroDemo::ownBikes() const {
  std::vector<SceneObject*> out;
  for (BikeController* b : engine().findObjectsOfType<BikeController>())
    if (b->activeControl && !b->object().destroyPending()) out.push_back(&b->object());
  return out;
}

std::vector<SceneObject*> DVM_VantroDemo::ownHelicopters() const {
  std::vector<SceneObject*> out;
  for (auto* h : engine().findObjectsOfType<TarnHeliproject::KXHelicopterScript>())
    if (h->controlledByInput && !h->object().destroyPending()) out.push_back(&h->object());
  return out;
}

std::vector<SceneObject*> DVM_VantroDemo::ownWalkers() const {
  std::vector<SceneObject*> out;
  // The walker's type is known here by name only, so the scene is gone through object by object
  // instead of being asked for a type as for the vehicles.
  engine().scene().visitActive([&](SceneObject& o) {
    if (walkerIsOwn(o) && !o.destroyPending()) out.push_back(&o);
    return true;
  });
  return out;
}

std::string DVM_VantroDemo::selectedCarPath() const {
  // The test for a negative index has to precede the cast, which would turn -1 into a huge size.
  // An index out of range and an empty slot both give an empty path, which carSpawnRoutine reports
  // as an error.
  if (selectedCarIndex < 0 || static_cast<size_t>(selectedCarIndex) >= selectableVehicles.size()) return {};
  const auto& t = selectableVehicles[static_cast<size_t>(selectedCarIndex)];
  return t ? kResourceFolder + resourceName(*t) : std::string();
}

const char* DVM_VantroDemo::walkingTemplate() const {
  const std::string sex = quelmo::preferencesOf(engine()).getString("Sex", "No Name");
  if (sex == "man") return kWalkingMan;
  if (sex == "woman") return kWalkingWoman;
  // Any other preference, including the "No Name" used when none is stored, gives null, and the
  // callers then create no walker.
  return nullptr;
}

// --- switching and removing ---

void DVM_VantroDemo::showRigs(bool car, Help help) {
  // Precondition: camera1, camera2 and the three help objects are all set, as they are used here
  // without a test.
  camera1->setActive(car);
  camera2->setActive(!car);
  heliHelp->setActive(help == Help::Heli);
  CarHelp->setActive(help == Help::Car);
  MotoHelp->setActive(help == Help::Moto);
}

void DVM_VantroDemo::applyMouseLook() {
  SceneObject* view = MyCamera.get();
  if (!view) return;
  const std::string pref = quelmo::preferencesOf(engine()).getString("MouseLooks");
  auto* look = view->getComponent<quelmo::packages::MouseLook>();
  // Any value other than "can" and "cant" leaves the view as it is.
  if (pref == "can") {
    if (look) look->setEnabled(true);
  } else if (pref == "cant") {
    if (look) look->setEnabled(false);
    // The identity rotation brings the view back to straight ahead; with the mouse look off, it
    // would otherwise stay wherever the mouse last turned it.
    view->transform().setLocalRotation(Quat(1, 0, 0, 0));
  }
}

void DVM_VantroDemo::destroyNetworked(SceneObject& o) {
  // The same object can be reached twice in one switch, for example as an own car and again by the
  // tag "stopped" in Spawn, so one already on its way out is left alone.
  if (o.destroyPending()) return;
  netOf(engine()).destroy(o);
}

void DVM_VantroDemo::removeOwn(bool cars, bool helicopters, bool bikes, bool walkers) {
  // Each group is picked by its control flag, not by asking the network who owns the object. An
  // avatar whose flag has been cleared therefore stays in the scene.
  if (cars)
    for (SceneObject* o : ownCars()) destroyNetworked(*o);
  if (helicopters)
    for (SceneObject* o : ownHelicopters()) destroyNetworked(*o);
  if (bikes)
    for (SceneObject* o : ownBikes()) destroyNetworked(*o);
  if (walkers)
    for (SceneObject* o : ownWalkers()) destroyNetworked(*o);
}

// --- cars ---

void DVM_VantroDemo::Spawn() {
  showRigs(true, Help::Car);
  // Counts the presses while a car is pending. The first makes it 1 and starts the routine, a
  // second makes it 2 and starts nothing, and the routine sets it back to 0. Since the routine
  // reads selectedCarIndex only after its wait, the last car chosen in that time is the one that
  // appears.
  once += 1;
  rest = false;
  removeOwn(true, true, true, true);
  // This goes by the tag alone, whatever the object's control flag says, and takes just the one
  // object the look-up returns.
  if (SceneObject* stopped = engine().findWithTag("stopped")) destroyNetworked(*stopped);
  if (once <= 1) startRoutine(carSpawnRoutine());
}

quelmo::Routine DVM_VantroDemo::carSpawnRoutine() {
  co_await quelmo::wait(kCarSpawnWait);
  Vec3 position(0);
  Quat rotation(0, 0, 0, 0);
  // Spawn has already asked for the removal of the player's own cars, so as a rule this list is
  // empty and the camera's place is used below.
  const std::vector<SceneObject*> driven = ownCars();
  if (!driven.empty()) {
    position = driven.front()->transform().position();
    rotation = driven.front()->transform().rotation();
  }
  CarCamera* camera = carCamera();
  // A position within 0.00001 of the origin (1e-10 squared) stands for "no car found". A car that
  // really is there is treated the same way and gives way to the camera.
  if (quelmo::sqrMagnitude(position) < 1e-10f && camera) {
    position = camera->transform().position();
    rotation = camera->transform().rotation();
  }
  const std::string path = selectedCarPath();
  if (path.empty()) {
    // Has to be reset before the throw: otherwise once would stay above 0, and no later press
    // would start a routine.
    once = 0;
    throw std::runtime_error("selectedCarIndex " + std::to_string(selectedCarIndex) +
                             " is outside selectableVehicles (" + std::to_string(selectableVehicles.size()) +
                             " cars)");
  }
  // Created one unit higher than the place found.
  SceneObject* car = netOf(engine()).instantiate(path, position + quelmo::kVecUp * 1.0f, rotation);
  newVehicle = Ref<SceneObject>(car);
  // ownCars looks for this flag, so setting it is also what lets the next switch find and remove
  // this car.
  if (car)
    if (auto* controller = car->getComponent<CarController>()) controller->canControl = true;
  if (camera && car) camera->SetPlayerCar(newVehicle);
  once = 0;
}

void DVM_VantroDemo::spawnCarIndex(int32_t index) {
  // Has to be set before Spawn, whose routine takes the car to create from this field.
  selectedCarIndex = index;
  Spawn();
}

void DVM_VantroDemo::Spawn1() { spawnCarIndex(1); }
void DVM_VantroDemo::Spawn3() { spawnCarIndex(3); }
void DVM_VantroDemo::Spawn4() { spawnCarIndex(4); }
void DVM_VantroDemo::Spawn5() { spawnCarIndex(5); }
void DVM_VantroDemo::Spawn6() { spawnCarIndex(6); }
// Spawn2, Spawn7 and Spawn8 are not cars, so from here on the index is two below the operation's
// number: Spawn9 takes car 7 and Spawn17 takes car 15.
void DVM_VantroDemo::Spawn9() { spawnCarIndex(7); }
void DVM_VantroDemo::Spawn10() { spawnCarIndex(8); }
void DVM_VantroDemo::Spawn11() { spawnCarIndex(9); }
void DVM_VantroDemo::Spawn12() { spawnCarIndex(10); }
void DVM_VantroDemo::Spawn13() { spawnCarIndex(11); }
void DVM_VantroDemo::Spawn14() { spawnCarIndex(12); }
void DVM_VantroDemo::Spawn15() { spawnCarIndex(13); }
void DVM_VantroDemo::Spawn16() { spawnCarIndex(14); }
void DVM_VantroDemo::Spawn17() { spawnCarIndex(15); }

// --- motorbikes, helicopter, walking ---

void DVM_VantroDemo::spawnBike(const char* path, bool mouseLook, bool removeWalker) {
  showRigs(true, Help::Moto);
  if (mouseLook) applyMouseLook();
  // The old avatars go before the new bike is made; in the other order ownBikes could list the new
  // one too and remove it at once.
  removeOwn(true, true, true, removeWalker);
  CarCamera* camera = carCamera();
  // With no car camera in the scene the bike stands at the world's origin.
  Vec3 position = camera ? camera->transform().position() : Vec3(0);
  Quat rotation = camera ? camera->transform().rotation() : Quat(1, 0, 0, 0);
  SceneObject* bike = netOf(engine()).instantiate(path, position, rotation);
  if (camera && bike) camera->playerCar = Ref<SceneObject>(bike);
}

void DVM_VantroDemo::Spawn2() { spawnBike(kPoliceBike, false, true); }

// The sport bike removes the walking character as well: otherwise a player who walks and takes it
// would own two avatars.
void DVM_VantroDemo::Spawn7() { spawnBike(kSportBike, true, true); }

void DVM_VantroDemo::Spawn8() {
  showRigs(false, Help::Heli);
  removeOwn(true, true, true, true);
  const int32_t index = engine().randomInt(0, kHeliSpawnPoints - 1);
  // The index is drawn from kHeliSpawnPoints, not from the list's length, so a list that is too
  // short or has an empty entry is caught here before it is used.
  if (static_cast<size_t>(index) >= heliPos.size() || !heliPos[static_cast<size_t>(index)])
    throw std::runtime_error("heliPos holds " + std::to_string(heliPos.size()) + " spawn points; it needs " +
                             std::to_string(kHeliSpawnPoints));
  const quelmo::Transform& at = heliPos[static_cast<size_t>(index)]->transform();
  SceneObject* heli = netOf(engine()).instantiate(kHelicopter, at.position(), at.rotation());
  // The chase camera sits under camera2, the rig that showRigs(false, ...) has just switched on.
  if (CarCamera* chase = secondCarCamera(); chase && heli) chase->playerCar = Ref<SceneObject>(heli);
}

void DVM_VantroDemo::SpawnThirdPerson() {
  showRigs(true, Help::Car);
  if (SceneObject* r = radio.get()) r->sendMessage("pauseRadio");
  applyMouseLook();
  rest = false;
  Vec3 position(0);
  const std::vector<SceneObject*> driven = ownCars();
  if (!driven.empty()) position = driven.front()->transform().position();
  CarCamera* camera = carCamera();
  if ((driven.empty() || quelmo::sqrMagnitude(position) < 1e-10f) && camera)
    position = camera->transform().position();
  // Has to follow the reading of the driven car's position, because ownCars finds cars by this
  // very flag. The cars stay in the scene without a driver: removeOwn below is told to leave cars
  // alone.
  for (CarController* c : engine().findObjectsOfType<CarController>()) c->canControl = false;
  // The previous walker goes too (pressing WALK while walking), so that the player owns one avatar.
  removeOwn(false, true, true, true);
  // The rig stays off while the player walks; DeleteThirdPerson switches it on again.
  if (SceneObject* rig = rcCamera.get()) rig->setActive(false);
  const char* path = walkingTemplate();
  if (!path) return;
  chars = Ref<SceneObject>(netOf(engine()).instantiate(path, position + quelmo::kVecUp * 1.0f, Quat(1, 0, 0, 0)));
}

// Takes the player from walking back to the car view: the rig comes on, the camera gets the last
// car spawned here, and the walker, if there still is one, is removed through the network.
void DVM_VantroDemo::DeleteThirdPerson() {
  if (SceneObject* rig = rcCamera.get()) rig->setActive(true);
  if (CarCamera* camera = carCamera()) camera->SetPlayerCar(newVehicle);
  if (SceneObject* walker = chars.get()) destroyNetworked(*walker);
}

// --- selection ---

void DVM_VantroDemo::SelectVehicle(int32_t index) { selectedCarIndex = index; }

void DVM_VantroDemo::SelectBehavior(int32_t index) { selectedBehaviorIndex = index; }

void DVM_VantroDemo::InitBehavior() {
  // Presets run from 0 to 5; any other index changes nothing and does not restart the scene
  // either.
  if (selectedBehaviorIndex < 0 || selectedBehaviorIndex > 5) return;
  // Set before the restart, so that the scene is loaded again with the new preset already chosen.
  quelmo::packages::setGlobalHandlingPreset(engine(), selectedBehaviorIndex);
  RestartScene();
}

// --- passengers and touch buttons ---

void DVM_VantroDemo::KickFromCar() {
  // Without a networked view this does nothing, so callers need not test for one.
  if (auto* view = networkView()) view->rpc("KickFromCarRPC", CallTarget::All, false);
}

void DVM_VantroDemo::KickFromCarRPC() {
  for (CarController* car : engine().findObjectsOfType<CarController>()) {
    // The call reaches each peer, but only one that sees a car tagged "passenger" acts on it. For
    // each such car it creates a walker one unit above the car, and chars keeps the last one made.
    if (!car->object().compareTag("passenger")) continue;
    const Vec3 position = car->object().transform().position();
    if (const char* path = walkingTemplate())
      chars = Ref<SceneObject>(
          netOf(engine()).instantiate(path, position + quelmo::kVecUp * 1.0f, Quat(1, 0, 0, 0)));
    // Stored even when no walking template is chosen and no walker was made.
    quelmo::preferencesOf(engine()).setString("State", "notpass");
    if (SceneObject* rig = rcCamera.get()) rig->setActive(false);
  }
}

// The touch buttons act on the last car spawned here; once it is gone (a bike or the helicopter took its
// place) they do nothing.
void DVM_VantroDemo::SendCarExit() {
  if (!newVehicle) return;
  SceneObject& car = *newVehicle;
  auto* controller = car.getComponent<CarController>();
  if (!controller) throw std::runtime_error("SendCarExit: " + car.name() + " carries no CarController");
  controller->MobileExit();
}

// The cars carry no weapons: FIRE launches a heat-seeking missile only from a vehicle with a launcher
// and otherwise does nothing, as a fire button does when there is nothing to fire.
void DVM_VantroDemo::MobileFire() {
  if (!newVehicle) return;
  // A launcher may still turn the request down: it has to be active and allowed to shoot, with no
  // other missile pending.
  if (auto* launcher = newVehicle->getComponent<TarnHeliproject::KXHeliMissileLauncer>())
    launcher->MUI_ShootHeatSeeking();
}

// --- leaving ---

void DVM_VantroDemo::RestartScene() {
  // Sent first because the call needs the connection, which leaveRoutine closes after its wait.
  KickFromCar();
  // Tells onDisconnected that the coming disconnect is wanted, so that it does not start a return
  // to the menu.
  rest = true;
  startRoutine(leaveRoutine(kWorldScene));
}

void DVM_VantroDemo::Quit() {
  KickFromCar();
  startRoutine(leaveRoutine(kMenuScene));
}

// The name is taken by value, so the coroutine still has it after the wait, when the caller has
// long returned.
quelmo::Routine DVM_VantroDemo::leaveRoutine(std::string scene) {
  co_await quelmo::wait(kLeaveWait);
  auto& net = netOf(engine());
  // The order matters: the player's objects are destroyed while still in the room, then the room
  // is left, then the connection closed. Without a connection the scene is loaded straight away.
  if (net.connected()) {
    net.destroyPlayerObjects();
    net.leaveRoom();
    net.disconnect();
  }
  engine().loadSceneInBackground(scene);
}

// The scene may start with the connection already up, in which case waiting for
// onConnectedToMaster alone would leave the flag false.
void DVM_VantroDemo::onStart() { reachedService_ = netOf(engine()).connected(); }

void DVM_VantroDemo::onConnectedToMaster() { reachedService_ = true; }

void DVM_VantroDemo::onDisconnected(quelmo::net::DisconnectReason) {
  log().info("Disconnected from Vantro");
  KickFromCar();
  // The old value is kept and the flag cleared, so a disconnect that follows a failed attempt to
  // connect is not taken for a lost connection, and a repeated report starts no second return.
  const bool lost = reachedService_;
  reachedService_ = false;
  if (!rest && lost) startRoutine(returnToMenuRoutine());
}

void DVM_VantroDemo::onLeftRoom() { startRoutine(returnToMenuRoutine()); }

quelmo::Routine DVM_VantroDemo::returnToMenuRoutine() {
  // Comes before the wait, so dispatch is already paused while the routine waits and the menu
  // loads.
  netOf(engine()).setDispatchPaused(true);
  co_await quelmo::wait(kLeaveWait);
  // A result of 0 skips the waiting loop below, and the closing line is then logged at once.
  const int load = engine().loadSceneInBackground(kMenuScene, kHighLoadingPriority);
  // The switch to the loaded scene ends this routine with its object, so the line is written when the
  // load is complete and only the switch is left.
  while (load != 0 && engine().loadProgress(load) < kLoadReady) co_await quelmo::nextFrame();
  log().info("Loading complete");
}
