/*
 * Supplies the engine tests with a behaviour that logs its hooks and operations, and with a
 * repeatable engine configuration. A test points the static list at its own vector, adds the type
 * to a registry and builds an engine from testConfig with that registry.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace quelmo::testing {

// A behaviour that writes every hook it receives, with its object's name, into a shared list.
class Recorder : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Recorder";
  static void reflect(TypeBuilder<Recorder>& t) {
    t.field("label", &Recorder::label);
    t.op("Ping", &Recorder::Ping);
    t.op("Take", &Recorder::Take);
    t.op("Boom", &Recorder::Boom);
  }
  static std::vector<std::string>* events;
  std::string label;

  void note(const std::string& what) {
    // A non-empty label replaces the object's name, which tells apart several recorders on one
    // object.
    if (events) events->push_back((label.empty() ? object().name() : label) + ":" + what);
  }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onFrame() override { note("frame"); }
  void onLateFrame() override { note("late"); }
  void onPhysicsStep() override { note("physics"); }
  void onGui() override { note("gui"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { note("Ping"); }
  void Take(int32_t v) { note("Take " + std::to_string(v)); }
  void Boom() { throw std::runtime_error("boom"); }
};

// Without a registry the engine gets a fresh, empty one. Fixed seed and frame step make runs
// repeatable, and the captured log can be searched.
inline EngineConfig testConfig(std::shared_ptr<TypeRegistry> registry = nullptr) {
  EngineConfig c;
  c.name = "test";
  c.registry = registry ? registry : std::make_shared<TypeRegistry>();
  c.seed = 1;
  c.captureLog = true;
  c.frameStep = 1.0 / 60.0;
  return c;
}

}  // namespace quelmo::testing
