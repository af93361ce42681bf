#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/engine.h"
#include "platform/scene/content_scenes.h"
#include "tests/platform/core/recorder.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

std::vector<std::string>* Recorder::events = nullptr;

namespace {

class Linker : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Linker";
  static void reflect(TypeBuilder<Linker>& t) {
    t.field("target", &Linker::target);
    t.field("recorder", &Linker::recorder);
    t.field("speed", &Linker::speed);
    t.field("names", &Linker::names);
    t.field("words", &Linker::words);
  }
  Ref<SceneObject> target;
  Ref<Recorder> recorder;
  float speed = 0;
  std::vector<std::string> names;
  std::shared_ptr<const TextResource> words;
};

struct CounterStatics {
  int loads = 0;
};
class LoadCounter : public Behaviour {
 public:
  static constexpr const char* kTypeName = "LoadCounter";
  static void reflect(TypeBuilder<LoadCounter>& t) { t.field("local", &LoadCounter::local); }
  void onCreate() override { ++engine().statics<CounterStatics>().loads; }
  int local = 0;
};

void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry->add<Recorder>();
    registry->add<Linker>();
    registry->add<LoadCounter>();
    write(dir / "build.json", R"({"scenes": ["One", "Two"]})");
    write(dir / "resources/lists/words.txt", "alpha\nbeta\n");
    write(dir / "resources/Things/Pair.json", R"({"object": {"name": "Pair",
      "components": [{"type": "Linker", "fields": {"target": {"ref": "Pair/Inner"}}}],
      "children": [{"name": "Inner", "position": [0, 1, 0], "components": [{"type": "Linker"}]}]}})");
  }
  std::unique_ptr<Engine> makeEngine(bool touch = false) {
    EngineConfig c = testConfig(registry);
    c.contentDir = dir;
    c.touch = touch;
    auto e = std::make_unique<Engine>(c);
    installContent(*e);
    return e;
  }
  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::filesystem::path dir = freshTestFolder();
};

TEST_F(ContentTest, SceneFieldsAndReferencesAreInPlaceBeforeCreate) {
  write(dir / "scenes/One.json", R"({"objects": [
    {"name": "Heli", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Recorder", "fields": {"label": "heli"}}],
     "children": [{"name": "Rotor", "tag": "rotor"}]},
    {"name": "Panel", "components": [{"type": "Linker", "fields": {
       "target": {"ref": "Heli/Rotor"}, "recorder": {"ref": "Heli"},
       "speed": {"desktop": 1.5, "touch": 3}, "names": ["a", "b"], "words": "lists/words"}}]}
  ]})");
  for (bool touch : {false, true}) {
    auto e = makeEngine(touch);
    ASSERT_TRUE(e->loadSceneNow("One"));
    EXPECT_TRUE(e->log().contains("Loaded scene \"One\" (build index 0)"));
    auto* link = e->find("Panel")->getComponent<Linker>();
    EXPECT_EQ(link->target.get(), e->find("Rotor"));
    EXPECT_EQ(link->recorder->label, "heli");
    EXPECT_EQ(link->speed, touch ? 3.0f : 1.5f);
    EXPECT_EQ(link->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(link->words->text, "alpha\nbeta\n");
    EXPECT_NEAR(e->find("Heli")->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(e->find("Rotor")->tag(), "rotor");
  }
}

TEST_F(ContentTest, ReloadKeepsStaticsAndRebuildsSceneState) {
  write(dir / "scenes/One.json", R"({"objects": [{"name": "C", "components": [{"type": "LoadCounter"}]}]})");
  write(dir / "scenes/Two.json", R"({"objects": []})");
  auto e = makeEngine();
  e->loadSceneNow("One");
  e->find("C")->getComponent<LoadCounter>()->local = 5;
  e->reloadScene();
  e->step();
  EXPECT_EQ(e->statics<CounterStatics>().loads, 2);
  EXPECT_EQ(e->find("C")->getComponent<LoadCounter>()->local, 0);
  e->loadScene(1);
  e->step();
  EXPECT_EQ(e->sceneName(), "Two");
  EXPECT_EQ(e->find("C"), nullptr);
  e->loadScene("Nowhere");
  EXPECT_TRUE(e->log().contains("Scene \"Nowhere\" is not in the build list"));
}

// Asks for a scene from its first frame hook, the immediate way; notes what it saw in the statics.
struct EagerLoad {
  bool asked = false;
  bool loadedAtOnce = true;
  std::string sceneAfterCall;
};
class EagerLoader : public Behaviour {
 public:
  static constexpr const char* kTypeName = "EagerLoader";
  void onFrame() override {
    auto& seen = engine().statics<EagerLoad>();
    if (seen.asked) return;
    seen.asked = true;
    seen.loadedAtOnce = engine().loadSceneNow("Two");
    seen.sceneAfterCall = engine().sceneName();
  }
};

TEST_F(ContentTest, ASceneAskedForInsideAHookLoadsAtTheEndOfTheFrame) {
  registry->add<EagerLoader>();
  write(dir / "scenes/One.json", R"({"objects": [{"name": "L", "components": [{"type": "EagerLoader"}]},
                                               {"name": "R", "components": [{"type": "Recorder"}]}]})");
  write(dir / "scenes/Two.json", R"({"objects": [{"name": "New"}]})");
  auto e = makeEngine();
  ASSERT_TRUE(e->loadSceneNow("One"));
  std::vector<std::string> events;
  Recorder::events = &events;
  e->step();
  Recorder::events = nullptr;
  const auto& seen = e->statics<EagerLoad>();
  EXPECT_TRUE(seen.asked);
  EXPECT_FALSE(seen.loadedAtOnce);
  EXPECT_EQ(seen.sceneAfterCall, "One") << "the objects whose code runs are not destroyed under it";
  EXPECT_EQ(std::count(events.begin(), events.end(), "R:gui"), 1) << "the frame ran to its end first";
  EXPECT_EQ(e->sceneName(), "Two");
  EXPECT_NE(e->find("New"), nullptr);
  EXPECT_EQ(e->log().countContaining("loadSceneNow(\"Two\") inside the frame loop"), 1u);
}

TEST_F(ContentTest, BackgroundLoadReportsProgressAndSwitchesWhenDone) {
  write(dir / "scenes/One.json", R"({"objects": [{"name": "Old"}]})");
  write(dir / "scenes/Two.json", R"({"objects": [{"name": "New"}]})");
  auto e = makeEngine();
  e->loadSceneNow("One");
  int id = e->loadSceneInBackground("Two", 3);
  EXPECT_FLOAT_EQ(e->loadProgress(id), 0.0f);
  e->step();
  EXPECT_EQ(e->sceneName(), "One") << "the old scene keeps running while the new one loads";
  EXPECT_GT(e->loadProgress(id), 0.0f);
  e->step();
  EXPECT_EQ(e->sceneName(), "Two");
  EXPECT_TRUE(e->loadDone(id));
  EXPECT_NE(e->find("New"), nullptr);
}

TEST_F(ContentTest, TemplatesInstantiateFreshCopiesWithInnerReferences) {
  write(dir / "scenes/One.json", R"({"objects": [
    {"name": "Placed", "template": "Things/Pair", "position": [5, 0, 0]},
    {"name": "Tuned", "template": "Things/Pair", "overrides": [
      {"type": "Linker", "fields": {"speed": 7}},
      {"object": "Inner", "active": false, "type": "Linker", "enabled": false, "fields": {"speed": 3, "target": {"ref": "Placed"}}}]}]})");
  auto e = makeEngine();
  e->loadSceneNow("One");
  SceneObject& a = e->instantiate("Things/Pair", {10, 0, 0}, eulerToQuat({0, 90, 0}));
  SceneObject& b = e->instantiate("Things/Pair", {20, 0, 0});
  auto* la = a.getComponent<Linker>();
  auto* lb = b.getComponent<Linker>();
  EXPECT_EQ(la->target.get(), a.findChild("Inner"));
  EXPECT_EQ(lb->target.get(), b.findChild("Inner"));
  EXPECT_NEAR(a.findChild("Inner")->transform().position().x, 10, 1e-4);
  auto* placed = e->find("Placed");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->getComponent<Linker>()->target.get(), placed->findChild("Inner"));
  EXPECT_NEAR(placed->transform().position().x, 5, 1e-4);
  // Overrides set fields and enabled flags of the placed copy's own components, at its root and below
  // it; every other copy keeps the template's values.
  auto* tuned = e->find("Tuned");
  ASSERT_NE(tuned, nullptr);
  Linker& tunedInner = *tuned->findChild("Inner")->getComponent<Linker>();
  EXPECT_EQ(tuned->getComponent<Linker>()->speed, 7);
  EXPECT_EQ(tuned->getComponent<Linker>()->target.get(), tuned->findChild("Inner"));
  EXPECT_EQ(tunedInner.speed, 3);
  EXPECT_EQ(tunedInner.target.get(), placed);
  EXPECT_FALSE(tunedInner.enabled());
  EXPECT_FALSE(tunedInner.object().activeSelf());
  EXPECT_TRUE(placed->findChild("Inner")->getComponent<Linker>()->enabled());
  EXPECT_EQ(placed->getComponent<Linker>()->speed, 0);
  EXPECT_EQ(la->speed, 0);
  EXPECT_THROW(e->instantiate("Things/Missing"), ContentError);
}

struct BrokenCase {
  const char* name;
  const char* sceneText;
  const char* expected;  // the problem text that must be reported
};

TEST_F(ContentTest, BrokenContentIsReportedWithFileObjectAndField) {
  const BrokenCase cases[] = {
      {"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "scenes/One.json: A: Nope: unknown component type"},
      {"unknown field",
       R"({"objects": [{"name": "A", "components": [{"type": "Linker", "fields": {"sped": 1}}]}]})",
       "scenes/One.json: A: Linker.sped: unknown field"},
      {"wrong type",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Linker", "fields": {"speed": "fast"}}]}]}]})",
       "scenes/One.json: A/B: Linker.speed: wrong type: expected a number (the field is float)"},
      {"dangling reference",
       R"({"objects": [{"name": "A", "components": [{"type": "Linker", "fields": {"target": {"ref": "Ghost"}}}]}]})",
       "scenes/One.json: A: Linker.target: dangling reference to \"Ghost\""},
      {"reference without the component",
       R"({"objects": [{"name": "A", "components": [{"type": "Linker", "fields": {"recorder": {"ref": "A"}}}]}]})",
       "scenes/One.json: A: Linker.recorder: \"A\" has no Recorder component"},
      {"malformed", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}",
       "scenes/One.json: malformed JSON at line 2, column 16"},
      {"bad vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
       "scenes/One.json: A: position: expected a vector [x, y, z]"},
      {"missing resource",
       R"({"objects": [{"name": "A", "components": [{"type": "Linker", "fields": {"words": "lists/none"}}]}]})",
       "scenes/One.json: A: Linker.words: wrong type: no text resource"},
      {"override of a missing object",
       R"({"objects": [{"name": "A", "template": "Things/Pair", "overrides": [{"object": "Outer", "type": "Linker"}]}]})",
       "scenes/One.json: A: overrides.object: the template has no object \"Outer\""},
      {"override of a missing component",
       R"({"objects": [{"name": "A", "template": "Things/Pair", "overrides": [{"type": "Recorder", "fields": {}}]}]})",
       "scenes/One.json: A: Recorder: no component of this type to override"},
      {"override of an unknown field",
       R"({"objects": [{"name": "A", "template": "Things/Pair", "overrides": [{"object": "Inner", "type": "Linker", "fields": {"sped": 1}}]}]})",
       "scenes/One.json: A/Inner: Linker.sped: unknown field"},
      {"override without a template", R"({"objects": [{"name": "A", "overrides": []}]})",
       "scenes/One.json: A: overrides: only a placed template has objects to override"},
  };
  write(dir / "scenes/Two.json", R"({"objects": []})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(dir / "scenes/One.json", c.sceneText);
    auto problems = checkContent(registry, dir);
    std::string all;
    for (auto& p : problems) all += p.text() + "\n";
    EXPECT_NE(all.find(c.expected), std::string::npos) << all;
    auto e = makeEngine();
    e->loadSceneNow("One");  // never crashes; the problem is logged
    EXPECT_GE(e->log().countContaining(c.expected), 1u) << c.name;
  }
}

}  // namespace
}  // namespace quelmo::testing
