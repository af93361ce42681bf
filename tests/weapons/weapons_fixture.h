#pragma once

// The weapons on real engines and real content: the helicopter fixture's content folder (a copy of the
// shipped templates) plus small probes that count what a shot, a launch or an impact made.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/helicopter/heli_fixture.h"
#include "weapons/KXBombLauncher.h"
#include "weapons/KXBombTraiectory.h"
#include "weapons/KXHeliMissileLauncer.h"
#include "weapons/KXHeliWeapons.h"
#include "weapons/KXObjectiveFinder.h"
#include "weapons/MissileTrajectory.h"

namespace quelmo::testing {

// Counts, per engine, the objects made with a Spawned on them, by object name.
struct SpawnCounts {
  std::map<std::string, int> byName;
};
class Spawned : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Spawned";
  void onCreate() override { ++engine().statics<SpawnCounts>().byName[object().name()]; }
};

// Receives "ApplyDamage" and keeps every amount.
class DamageProbe : public Behaviour {
 public:
  static constexpr const char* kTypeName = "DamageProbe";
  static void reflect(TypeBuilder<DamageProbe>& t) { t.op("ApplyDamage", &DamageProbe::ApplyDamage); }
  std::vector<float> received;
  void ApplyDamage(float amount) { received.push_back(amount); }
};

class WeaponsFixture : public HeliFixture {
 protected:
  WeaponsFixture() {
    registry->add<Spawned>();
    registry->add<DamageProbe>();
    // Effects that only say they were made.
    for (const char* name : {"Shot", "Boom", "BigBoom", "HitBoom", "HitSound"})
      writeTemplate(std::string("Test/") + name, std::string(R"({"object": {"name": ")") + name +
                                                     R"(", "components": [{"type": "Spawned"}]}})");
  }

  void writeTemplate(const std::string& path, const std::string& json) const {
    writeFile(dir / "resources" / (path + ".json"), json);
  }
  int spawned(const std::string& name) const { return engine->statics<SpawnCounts>().byName[name]; }
  // Active objects of that name now.
  int live(const std::string& name) const {
    int n = 0;
    engine->scene().visitActive([&](SceneObject& o) {
      n += o.name() == name && !o.destroyPending();
      return true;
    });
    return n;
  }
  int logged(const std::string& text) const { return logCount(*engine, text); }
  static int logCount(Engine& e, const std::string& text) {
    int n = 0;
    for (const auto& entry : e.log().entries()) n += entry.text.find(text) != std::string::npos;
    return n;
  }
  // A press of `key`: down for one frame, up the next.
  void press(const std::string& key) const {
    input().queueKey(key, true);
    engine->step();
    input().queueKey(key, false);
    engine->step();
  }

  static constexpr const char* kLaunchLine = "------------------------------------------------------>> : ";
  static constexpr const char* kOwnerLine = "[LumoRPC][KXHeliMissileLauncer] missile owner : ";
};

}  // namespace quelmo::testing
