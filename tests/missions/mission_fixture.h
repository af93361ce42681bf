/*
 * Builds a throwaway game around each test: content text goes to disk first, then an engine reads
 * it and is stepped by hand. A test calls scene() and write(), then start(), then load() and
 * runFor(), and judges the outcome through the lookups and errors(). These methods share the
 * folder and the engine pointer, which is null until start(), so the writers alone may run before
 * it.
 */
#pragma once

// A headless engine over a content folder of the case's own: scenes and templates written as JSON
// text, the interface, physics and the mission behaviours, a fixed step of 1/50 s.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "missions/missions.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/ui_types.h"
#include "tests/support/engine_lookup.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

class MissionFixture : public ::testing::Test {
 protected:
  // Writes content/<path> with `text`.
  void write(const std::string& path, const std::string& text) {
    // An output stream doesn't create directories, so the parents are made first.
    const auto file = folder / path;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before an
    // engine looks for it.
    std::ofstream(file, std::ios::binary) << text;
  }
  void scene(const std::string& name, const std::string& objects) {
    write("scenes/" + name + ".json", "{\"objects\": " + objects + "}");
  }
  // The build list, then a fresh engine on the folder (the statics of the mission start clean).
  void start(const std::vector<std::string>& buildList,
             const std::function<void(TypeRegistry&)>& moreTypes = nullptr) {
    std::string list;
    // Joins the names quoted and unescaped: Menu and Level become "Menu", "Level".
    for (const auto& s : buildList) list += (list.empty() ? "\"" : ", \"") + s + "\"";
    write("build.json", "{\"scenes\": [" + list + "]}");
    auto registry = std::make_shared<TypeRegistry>();
    render::registerTypes(*registry);
    ui::registerTypes(*registry);
    physics::registerTypes(*registry);
    common::registerTypes(*registry);
    missions::registerTypes(*registry);
    if (moreTypes) moreTypes(*registry);
    EngineConfig c;
    c.registry = registry;
    c.contentDir = folder;
    c.configDir = folder / "config";
    c.dataDir = folder / "data";
    c.frameStep = 0.02;
    c.seed = 1;
    c.captureLog = true;
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    gui = &ui::installGui(*engine);
    physics::installPhysics(*engine);
  }
  void load(const std::string& name) {
    // A failed assertion leaves only this helper; the test itself goes on.
    ASSERT_TRUE(engine->loadSceneNow(name));
    // Every case therefore begins one step, 0.02 s, after its scene was loaded.
    engine->step();
  }
  void runFor(double seconds) {
    // The margin of 1e-9 absorbs rounding in the summed steps, which could otherwise add a 51st
    // step to one second. This is game time, which stands still in a pause, so call it only while
    // the game runs.
    const double end = engine->time() + seconds;
    while (engine->time() + 1e-9 < end) engine->step();
  }
  SceneObject& object(const std::string& name) { return objectNamed(*engine, name); }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& e : engine->log().entries())
      if (e.level == LogLevel::Error) out.push_back(e.text);
    return out;
  }
  // The first object of that name, active or not, or null.
  SceneObject* anyNamed(const std::string& name) const {
    // Reversed, so that the first root is on top of the stack; with the children pushed the same
    // way, the walk visits parents before children in scene order.
    std::vector<SceneObject*> stack(engine->scene().roots().rbegin(), engine->scene().roots().rend());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      if (o->name() == name) return o;
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
  }
  // Active objects of that name.
  size_t countNamed(const std::string& name) const {
    size_t n = 0;
    std::vector<SceneObject*> stack(engine->scene().roots().begin(), engine->scene().roots().end());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // Skipping an object skips its children too, which can't be active under an inactive parent.
      if (!o->activeInHierarchy() || o->destroyPending()) continue;
      if (o->name() == name) ++n;
      for (SceneObject* c : o->children()) stack.push_back(c);
    }
    return n;
  }

  std::filesystem::path folder = freshTestFolder();
  std::unique_ptr<Engine> engine;
  ui::GuiSystem* gui = nullptr;
};

}  // namespace quelmo::testing
