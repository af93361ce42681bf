#pragma once

// A headless engine with the interface system and one scene of widgets written as content.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/content_scenes.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_paths.h"

namespace quelmo::ui::testing {

// What the recorders of one engine saw, as "Object event".
struct EventLog {
  std::vector<std::string> events;
};

// Records every pointer event its object receives.
class PointerRecorder : public Behaviour {
 public:
  static constexpr const char* kTypeName = "PointerRecorder";
  void onPointerDown(const PointerEvent&) override { note("down"); }
  void onPointerUp(const PointerEvent&) override { note("up"); }
  void onPointerClick(const PointerEvent&) override { note("click"); }
  void onPointerEnter(const PointerEvent&) override { note("enter"); }
  void onPointerExit(const PointerEvent&) override { note("exit"); }
  void onDrag(const PointerEvent&) override { note("drag"); }
  void onEndDrag(const PointerEvent&) override { note("enddrag"); }

 private:
  void note(const char* what) { engine().statics<EventLog>().events.push_back(object().name() + " " + what); }
};

// Records the operations widgets call on it, as "Op(argument)".
class CallRecorder : public Behaviour {
 public:
  static constexpr const char* kTypeName = "CallRecorder";
  static void reflect(TypeBuilder<CallRecorder>& t) {
    t.op("Hit", &CallRecorder::Hit);
    t.op("TakeInt", &CallRecorder::TakeInt);
    t.op("TakeFloat", &CallRecorder::TakeFloat);
    t.op("TakeString", &CallRecorder::TakeString);
    t.op("TakeBool", &CallRecorder::TakeBool);
    t.op("TakeObject", &CallRecorder::TakeObject);
  }
  void Hit() { note("Hit()"); }
  void TakeInt(int32_t v) { note("TakeInt(" + std::to_string(v) + ")"); }
  void TakeFloat(float v) { note("TakeFloat(" + Value(v).toString() + ")"); }
  void TakeString(std::string v) { note("TakeString(" + v + ")"); }
  void TakeBool(bool v) { note(std::string("TakeBool(") + (v ? "true" : "false") + ")"); }
  void TakeObject(Ref<SceneObject> o) { note("TakeObject(" + (o ? o->name() : std::string("none")) + ")"); }

 private:
  void note(const std::string& what) { engine().statics<EventLog>().events.push_back(what); }
};

// Screen-aligned bounds of a widget: x, y of the bottom left corner, width, height.
inline glm::vec4 bounds(SceneObject& o) {
  auto corners = o.getComponent<RectTransform>()->worldCorners();
  Vec2 lo(corners[0]), hi(corners[0]);
  for (const Vec3& c : corners) {
    lo = glm::min(lo, Vec2(c));
    hi = glm::max(hi, Vec2(c));
  }
  return glm::vec4(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

class WidgetFixture : public ::testing::Test {
 protected:
  // Builds the scene "W" from a list of objects (JSON text) and runs one frame, so behaviours start.
  // `setup` runs on the new engine before the scene loads (more systems).
  void load(const std::string& objects, const std::function<void(TypeRegistry&)>& moreTypes = nullptr,
            const std::function<void(Engine&)>& setup = nullptr) {
    folder = quelmo::testing::freshTestFolder();
    std::ofstream(folder / "build.json") << R"({"scenes": ["W"]})";
    std::filesystem::create_directories(folder / "scenes");
    std::ofstream(folder / "scenes" / "W.json") << "{\"objects\": " << objects << "}";
    auto registry = std::make_shared<TypeRegistry>();
    registerTypes(*registry);
    registry->add<PointerRecorder>();
    registry->add<CallRecorder>();
    if (moreTypes) moreTypes(*registry);
    EngineConfig c;
    c.registry = registry;
    c.contentDir = folder;
    c.configDir = folder / "config";
    c.seed = 1;
    c.captureLog = true;
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    gui = &installGui(*engine);
    if (setup) setup(*engine);
    ASSERT_TRUE(engine->loadSceneNow("W"));
    engine->step();
  }

  std::vector<std::string>& events() { return engine->statics<EventLog>().events; }
  SceneObject& object(const std::string& name) {
    SceneObject* o = engine->find(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& e : engine->log().entries())
      if (e.level == LogLevel::Error) out.push_back(e.text);
    return out;
  }

  std::filesystem::path folder;
  std::unique_ptr<Engine> engine;
  GuiSystem* gui = nullptr;
};

}  // namespace quelmo::ui::testing
