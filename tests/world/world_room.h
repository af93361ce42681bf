#pragma once

// Players in the shipped "demo scene2" over the real room service, set up like the game (physics,
// input axes, headless rendering and interface), each in the room under a name with a gender preference.
// Until the walking characters' templates exist in the content, "VantroVehicles/bandit" and
// "VantroVehicles/GangWoman" are stand-ins of the same shape as far as the spawn manager can tell: a
// networked object with a name tag and an "RPGMovement" whose `canMove` says whether this peer owns it.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/net/network_view.h"
#include "platform/packages/bike_controller.h"
#include "platform/packages/car_controller.h"
#include "platform/scene/json_template.h"
#include "platform/storage/storage_system.h"
#include "helicopter/KXHelicopterScript.h"
#include "lobby/DVM_VantroManager.h"
#include "tests/lobby/lobby_room.h"
#include "world/DVM_VantroDemo.h"

namespace quelmo::testing {

// Stands in for the walking character's behaviour while its templates are not in the content.
class StandInWalker : public net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "RPGMovement";
  static void reflect(TypeBuilder<StandInWalker>& t) { t.field("canMove", &StandInWalker::canMove); }
  bool canMove = false;
  void onStart() override { canMove = isMine(); }
};

// What a peer's scene holds, by kind of avatar.
struct AvatarCounts {
  int cars = 0, bikes = 0, helicopters = 0, walkers = 0;
  int total() const { return cars + bikes + helicopters + walkers; }
  bool operator==(const AvatarCounts&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const AvatarCounts& c) {
  return os << "{cars " << c.cars << ", bikes " << c.bikes << ", helicopters " << c.helicopters << ", walkers "
            << c.walkers << "}";
}

class WorldRoom : public LobbyRoom {
 protected:
  WorldRoom() { standInWalkerType(); }
  // Over a room service that runs elsewhere (a quelmo-server process) at host:port.
  WorldRoom(const std::string& host, uint16_t port) : LobbyRoom(host, port) { standInWalkerType(); }

  // A player in the room under `name`, its "Sex" preference set to `sex` and its name confirmed.
  Engine& player(const std::string& name, const std::string& sex = "man") {
    Engine& e = joinPeer(name);
    preferencesOf(e).setString("Sex", sex);
    e.findObjectOfType<DVM_VantroManager>()->SetPlayerName(name);
    return e;
  }

  // As the game sets up an engine: the input axes, and the walking templates.
  void preparePeer(Engine& e) override {
    std::vector<std::string> problems;
    inputOf(e).loadAxes(sourceContentFolder() / "input.json", problems);
    EXPECT_TRUE(problems.empty());
    standInWalkers(e);
  }

  static DVM_VantroDemo& manager(Engine& e) {
    SceneObject* o = e.find("DVMCanvas Vantro");
    if (!o) throw std::runtime_error(e.config().name + ": no \"DVMCanvas Vantro\"");
    return *o->getComponent<DVM_VantroDemo>();
  }

  // The first object of that name, active or not.
  static SceneObject& named(Engine& e, const std::string& name) {
    SceneObject* o = nullptr;
    e.scene().visitAll([&](SceneObject& x) {
      if (!o && x.name() == name) o = &x;
    });
    if (!o) throw std::runtime_error(e.config().name + ": no object " + name);
    return *o;
  }

  // Runs every engine for `seconds` of game time.
  void runFor(double seconds) {
    const int rounds = static_cast<int>(seconds / frameStep_ + 0.5);
    for (int i = 0; i < rounds; ++i) round();
  }

  // The avatars of each kind in `e`'s scene; `ownOnly` counts only those the peer owns.
  static AvatarCounts avatarsIn(Engine& e, bool ownOnly = false) {
    AvatarCounts c;
    auto counts = [&](SceneObject& o) {
      if (o.destroyPending()) return false;
      if (!ownOnly) return true;
      auto* v = o.getComponent<net::NetworkView>();
      return v && v->isMine();
    };
    for (auto* x : e.findObjectsOfType<packages::CarController>()) c.cars += counts(x->object());
    for (auto* x : e.findObjectsOfType<packages::BikeController>()) c.bikes += counts(x->object());
    for (auto* x : e.findObjectsOfType<TarnHeliproject::KXHelicopterScript>()) c.helicopters += counts(x->object());
    e.scene().visitActive([&](SceneObject& o) {
      if (o.getComponent("RPGMovement")) c.walkers += counts(o);
      return true;
    });
    return c;
  }

 private:
  void standInWalkerType() {
    if (!registry_->find("RPGMovement")) registry_->add<StandInWalker>();
  }
  // The walking templates, as stand-ins when the content has none yet.
  static void standInWalkers(Engine& e) {
    Resources& resources = e.resources();
    const bool missing = !std::filesystem::exists(resources.fileFor("VantroVehicles/bandit", ".json"));
    if (!missing) return;
    resources.registerLoader<Template>([&e](const std::string& path, std::string& error) -> std::shared_ptr<Resource> {
      if (path == "VantroVehicles/bandit" || path == "VantroVehicles/GangWoman") {
        const std::string name = path.substr(path.find('/') + 1);
        nlohmann::json def = {
            {"name", name},
            {"components",
             {{{"type", "NetworkView"}, {"fields", {{"sync", "off"}}}},
              {{"type", "RPGMovement"}},
              {{"type", "displayedName"},
               {"fields",
                {{"plname", {{"ref", name + "/NameTag"}}},
                 {"Myname1", {{"ref", name + "/NameTag/Front"}}},
                 {"Myname2", {{"ref", name + "/NameTag/Back"}}}}}}}},
            {"children",
             {{{"name", "NameTag"},
               {"children",
                {{{"name", "Front"}, {"components", {{{"type", "Text"}}}}},
                 {{"name", "Back"}, {"components", {{{"type", "Text"}}}}}}}}}}};
        return std::make_shared<JsonTemplate>(def, path + " (stand-in)");
      }
      return loadJsonTemplate(e, path, error);
    });
  }
};

}  // namespace quelmo::testing
