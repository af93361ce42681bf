/*
 * Tests the way from JSON files to live scene objects: fields, references, templates, overrides,
 * scene changes and the reports about broken content. A test writes files into its own fresh
 * folder, then either makes an engine and loads a scene by name or has checkContent read the
 * folder without one. Results are read back from the objects found in the scene, from the engine's
 * log or from the list of problems. Some tests also use state that outlives a scene: the engine's
 * statics and the static pointer Recorder::events.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "platform/core/engine.h"
#include "platform/scene/content_builder.h"
#include "platform/scene/content_scenes.h"
#include "tests/platform/core/recorder.h"
#include "tests/support/test_paths.h"

namespace quelmo::testing {

// A static data member like this needs one definition in the program. It stays null unless a test
// wants the hook calls; such a test points it at its own vector and sets it back to null before
// that vector goes away.
std::vector<std::string>* Recorder::events = nullptr;

namespace {

// Offers the readers one field of each kind these tests need: a reference to an object, a
// reference to a component, a float, a double, a list of strings and a text resource. The names
// given in reflect are the keys the JSON uses and the names the problem texts show.
class Linker : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Linker";
  static void reflect(TypeBuilder<Linker>& t) {
    t.field("target", &Linker::target);
    t.field("recorder", &Linker::recorder);
    t.field("speed", &Linker::speed);
    t.field("names", &Linker::names);
    t.field("words", &Linker::words);
    t.field("distance", &Linker::distance);
  }
  Ref<SceneObject> target;
  Ref<Recorder> recorder;
  float speed = 0;
  std::vector<std::string> names;
  std::shared_ptr<const TextResource> words;
  double distance = 0;
};

struct CounterStatics {
  int loads = 0;
};
// Sets two lifetimes side by side: local belongs to the component and dies with its scene, while
// loads sits in the engine's statics and grows with each component created.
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

// Gives each test its own registry and folder, with a build list of the scenes "One" and "Two".
// The scene files are left to the tests, so a scene that a test doesn't write is listed but
// absent.
class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry->add<Recorder>();
    registry->add<Linker>();
    registry->add<LoadCounter>();
    write(dir / "build.json", R"({"scenes": ["One", "Two"]})");
    write(dir / "resources/lists/words.txt", "alpha\nbeta\n");
    // The reference "Pair/Inner" is written from the template's own root. In a copy it has to lead
    // to that copy's Inner, even when the copy's root was given another name.
    write(dir / "resources/Things/Pair.json", R"({"object": {"name": "Pair",
      "components": [{"type": "Linker", "fields": {"target": {"ref": "Pair/Inner"}}}],
      "children": [{"name": "Inner", "position": [0, 1, 0], "components": [{"type": "Linker"}]}]}})");
  }
  // Engines made here share the fixture's registry and folder, so a test can make several on the
  // same files. A test's extra component types are added before the scene that uses them is
  // loaded.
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
  // The same files are loaded by two engines that differ in the touch flag alone, so "speed" must
  // pick 1.5 from its desktop value the first time and 3 from its touch value the second.
  for (bool touch : {false, true}) {
    auto e = makeEngine(touch);
    ASSERT_TRUE(e->loadSceneNow("One"));
    EXPECT_TRUE(e->log().contains("Loaded scene \"One\" (build index 0)"));
    auto* link = e->find("Panel")->getComponent<Linker>();
    // The file names the child by its path, "Heli/Rotor", while find takes the bare name; both
    // have to end at the same object.
    EXPECT_EQ(link->target.get(), e->find("Rotor"));
    // The reference names just the object "Heli". The field's type, Ref<Recorder>, decides which
    // of its components is meant.
    EXPECT_EQ(link->recorder->label, "heli");
    EXPECT_EQ(link->speed, touch ? 3.0f : 1.5f);
    EXPECT_EQ(link->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(link->words->text, "alpha\nbeta\n");
    // Compared with a tolerance, since the angle is read back from the transform as Euler angles
    // and may be off by a rounding error.
    EXPECT_NEAR(e->find("Heli")->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(e->find("Rotor")->tag(), "rotor");
  }
}

TEST_F(ContentTest, ReloadKeepsStaticsAndRebuildsSceneState) {
  write(dir / "scenes/One.json", R"({"objects": [{"name": "C", "components": [{"type": "LoadCounter"}]}]})");
  write(dir / "scenes/Two.json", R"({"objects": []})");
  auto e = makeEngine();
  e->loadSceneNow("One");
  // A mark on the live component: if the reload kept the object, 5 would still be there, while a
  // rebuilt one starts again at 0.
  e->find("C")->getComponent<LoadCounter>()->local = 5;
  e->reloadScene();
  e->step();
  // One creation from the first load and one from the reload; the count was not reset between
  // them.
  EXPECT_EQ(e->statics<CounterStatics>().loads, 2);
  EXPECT_EQ(e->find("C")->getComponent<LoadCounter>()->local, 0);
  // Scenes can also be asked for by their place in the build list, counted from 0, so 1 is "Two".
  e->loadScene(1);
  e->step();
  EXPECT_EQ(e->sceneName(), "Two");
  EXPECT_EQ(e->find("C"), nullptr);
  // An unknown name does not throw; the log tells of it as soon as the call returns.
  e->loadScene("Nowhere");
  EXPECT_TRUE(e->log().contains("Scene \"Nowhere\" is not in the build list"));
}

// Asks for a scene from its first frame hook, the immediate way; notes what it saw in the statics.
struct EagerLoad {
  bool asked = false;
  // Starts as true so that the false expected later proves that the hook ran and stored the call's
  // result.
  bool loadedAtOnce = true;
  std::string sceneAfterCall;
};
class EagerLoader : public Behaviour {
 public:
  static constexpr const char* kTypeName = "EagerLoader";
  void onFrame() override {
    auto& seen = engine().statics<EagerLoad>();
    // The hook can run in more than one frame; without this check a later frame would ask again
    // and overwrite what the first call saw.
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
  // The hook calls are recorded for this one step. Recorder "R" comes after "L" in the scene, so
  // its gui entry shows that the frame went on to its later hooks after the request.
  std::vector<std::string> events;
  Recorder::events = &events;
  e->step();
  Recorder::events = nullptr;
  // The component that wrote these values went away with scene "One"; they can still be read
  // because the engine holds them.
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
  // Progress is exactly 0 straight after the request, since no step has worked on it yet. The
  // first step moves it above 0 while "One" stays current, and the second finishes the load and
  // switches.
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
  // Turned by 90 degrees about y to check that the child follows its parent. Inner sits at (0, 1,
  // 0), on that axis, so the turn does not move it sideways and its x stays 10.
  SceneObject& a = e->instantiate("Things/Pair", {10, 0, 0}, eulerToQuat({0, 90, 0}));
  SceneObject& b = e->instantiate("Things/Pair", {20, 0, 0});
  auto* la = a.getComponent<Linker>();
  auto* lb = b.getComponent<Linker>();
  EXPECT_EQ(la->target.get(), a.findChild("Inner"));
  EXPECT_EQ(lb->target.get(), b.findChild("Inner"));
  EXPECT_NEAR(a.findChild("Inner")->transform().position().x, 10, 1e-4);
  auto* placed = e->find("Placed");
  ASSERT_NE(placed, nullptr);
  // The root is called "Placed" here and no longer "Pair", yet the reference written as
  // "Pair/Inner" still finds the Inner of this copy.
  EXPECT_EQ(placed->getComponent<Linker>()->target.get(), placed->findChild("Inner"));
  EXPECT_NEAR(placed->transform().position().x, 5, 1e-4);
  // Overrides set fields and enabled flags of the placed copy's own components, at its root and below
  // it; every other copy keeps the template's values.
  auto* tuned = e->find("Tuned");
  ASSERT_NE(tuned, nullptr);
  // The second override reaches this component through the path "Inner", counted from the copy's
  // root; the first names no object and so applies to the root itself.
  Linker& tunedInner = *tuned->findChild("Inner")->getComponent<Linker>();
  EXPECT_EQ(tuned->getComponent<Linker>()->speed, 7);
  EXPECT_EQ(tuned->getComponent<Linker>()->target.get(), tuned->findChild("Inner"));
  EXPECT_EQ(tunedInner.speed, 3);
  // A reference in an override is looked up in the scene file that holds it, so "Placed" is a
  // neighbour of the copy and not a part of the template.
  EXPECT_EQ(tunedInner.target.get(), placed);
  EXPECT_FALSE(tunedInner.enabled());
  // "active" belongs to the object and "enabled" to the component, so the same override has to
  // switch off two separate flags.
  EXPECT_FALSE(tunedInner.object().activeSelf());
  EXPECT_TRUE(placed->findChild("Inner")->getComponent<Linker>()->enabled());
  EXPECT_EQ(placed->getComponent<Linker>()->speed, 0);
  EXPECT_EQ(la->speed, 0);
  // Code that asks for a missing template gets an exception, whereas a scene that places one gets
  // a reported problem.
  EXPECT_THROW(e->instantiate("Things/Missing"), ContentError);
}

struct BrokenCase {
  const char* name;
  const char* sceneText;
  const char* expected;  // the problem text that must be reported
};

TEST_F(ContentTest, BrokenContentIsReportedWithFileObjectAndField) {
  // Problem texts name the file, then the object's path, then the field. Positions in malformed
  // JSON count from 1: in the second line of "malformed", the extra comma is character 16. Vector
  // elements count from 0, so "element 1" is y. An unnamed object is shown by its place among its
  // siblings, so A's second child is "(unnamed 2)". Number limits apply at two stages: 1e400 is
  // too large for a double and stops the parser, while 1e39 parses but does not fit a float field.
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
       "scenes/One.json: A: Linker.words: no text resource \"lists/none\" (resources/lists/none.txt does not "
       "exist)"},
      {"missing template", R"({"objects": [{"name": "A", "template": "Things/Gone"}]})",
       "scenes/One.json: A: template: resources/Things/Gone.json: the file does not exist"},
      {"malformed, the reason in full", "{\"objects\": [{\"name\": \"A\", \"active\": tru}]}",
       "scenes/One.json: malformed JSON at line 1, column 41: syntax error while parsing value - invalid "
       "literal; "
       "last read: '\"active\": tru}'"},
      {"number past a double", R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})",
       "scenes/One.json: malformed JSON at line 1, column 44: number overflow parsing '1e400'"},
      {"float field past a float",
       R"({"objects": [{"name": "A", "components": [{"type": "Linker", "fields": {"speed": 1e39}}]}]})",
       "scenes/One.json: A: Linker.speed: 1e+39 is out of the range of a float (at most about 3.4e38)"},
      {"position past a float", R"({"objects": [{"name": "A", "position": [0, -1e300, 0]}]})",
       "scenes/One.json: A: position: element 1: -1e+300 is out of the range of a float (at most about "
       "3.4e38)"},
      {"zero quaternion", R"({"objects": [{"name": "A", "rotation": {"quat": [0, 0, 0, 0]}}]})",
       "scenes/One.json: A: rotation: a zero quaternion is no rotation (x, y, z and w must not all be 0)"},
      {"empty name",
       R"({"objects": [{"name": "A", "children": [{"name": "K"}, {"name": "", "children": [{"name": "C"}]}]}]})",
       "scenes/One.json: A/(unnamed 2): name: an object's name must not be empty"},
      {"duplicate path", R"({"objects": [{"name": "A", "children": [{"name": "C"}, {"name": "C"}]}]})",
       "scenes/One.json: A/C: name: another object of this file has the same path"},
      {"reference to a duplicate path",
       R"({"objects": [{"name": "A", "components": [{"type": "Linker", "fields": {"target": {"ref": "B"}}}]},
                        {"name": "B"}, {"name": "B"}]})",
       "scenes/One.json: A: Linker.target: ambiguous reference to \"B\": 2 objects have this path"},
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
  // "Two" is in the build list as well, so it gets a valid file and the problems found come from
  // "One".
  write(dir / "scenes/Two.json", R"({"objects": []})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(dir / "scenes/One.json", c.sceneText);
    // The same text has to come out of both routes, first this check of the folder and then the
    // log of an engine that loads the scene.
    auto problems = checkContent(registry, dir);
    std::string all;
    for (auto& p : problems) all += p.text() + "\n";
    EXPECT_NE(all.find(c.expected), std::string::npos) << all;
    // The search above shows that the text is somewhere in the output. This counts the problems
    // that contain it, so one reported twice fails too.
    EXPECT_EQ(std::count_if(
                  problems.begin(), problems.end(),
                  [&](const ContentProblem& p) { return p.text().find(c.expected) != std::string::npos; }),
              1)
        << "reported once: " << all;
    auto e = makeEngine();
    e->loadSceneNow("One");  // never crashes; the problem is logged
    EXPECT_EQ(e->log().countContaining(c.expected), 1u) << c.name;
  }
}

// One way for templates to form a loop, with the files that make it and what may still be built:
// oneCopy lists the objects up to the point where a template would be placed inside itself.
struct CycleCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> templates;  // path, file text
  const char* placed;                                          // the template the scene places
  const char* expected;
  std::vector<std::string> oneCopy;  // the names of the objects one copy is made of, root first
};

TEST_F(ContentTest, TemplatesThatContainThemselvesAreRefusedWithoutBuildingTheRepeat) {
  // In the second case "Loop/A" is opened, ToB places "Loop/B" inside it, Wing is built, and ToA
  // then names "Loop/A", which is still open. The chain in the message lists these steps, and A,
  // ToB and Wing remain. ToA itself is not built, and B's root appears under the name ToB.
  const CycleCase cases[] = {
      {"directly",
       {{"Loop/Self",
         R"({"object": {"name": "Self", "children": [{"name": "Hull"}, {"name": "Again", "template": "Loop/Self"}]}})"}},
       "Loop/Self",
       "resources/Loop/Self.json: Self/Again: template: template \"Loop/Self\" contains itself (Loop/Self -> "
       "Loop/Self)",
       {"Self", "Hull"}},
      {"through another",
       {{"Loop/A", R"({"object": {"name": "A", "children": [{"name": "ToB", "template": "Loop/B"}]}})"},
        {"Loop/B",
         R"({"object": {"name": "B", "children": [{"name": "Wing"}, {"name": "ToA", "template": "Loop/A"}]}})"}},
       "Loop/A",
       "resources/Loop/B.json: B/ToA: template: template \"Loop/A\" contains itself (Loop/A -> Loop/B -> "
       "Loop/A)",
       {"A", "ToB", "Wing"}},
  };
  write(dir / "scenes/Two.json", R"({"objects": []})");
  // Collects the names in visiting order, so comparing the lists checks the order of the objects
  // as well as which ones exist.
  auto namesOf = [](const Scene& scene) {
    std::vector<std::string> names;
    scene.visitAll([&](SceneObject& o) { names.push_back(o.name()); });
    return names;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [path, text] : c.templates)
      write(dir / "resources" / (std::string(path) + ".json"), text);
    // The placed object has no name of its own here, so it keeps that of the template's root, the
    // first entry in oneCopy.
    write(dir / "scenes/One.json", std::string(R"({"objects": [{"template": ")") + c.placed + R"("}]})");
    std::string all;
    for (auto& p : checkContent(registry, dir)) all += p.text() + "\n";
    EXPECT_NE(all.find(c.expected), std::string::npos) << all;

    // Placed in a scene and instantiated at run time alike: one copy, nothing of the repeat.
    auto e = makeEngine();
    e->loadSceneNow("One");
    EXPECT_EQ(e->log().countContaining(c.expected), 1u);
    EXPECT_EQ(namesOf(e->scene()), c.oneCopy);
    e->instantiate(c.placed);
    // The second copy joins the first in the same scene, so the expected list is oneCopy twice
    // over. Building it meets the loop again, which brings the count of the message in the log to
    // 2.
    std::vector<std::string> twoCopies = c.oneCopy;
    twoCopies.insert(twoCopies.end(), c.oneCopy.begin(), c.oneCopy.end());
    EXPECT_EQ(namesOf(e->scene()), twoCopies);
    EXPECT_EQ(e->log().countContaining(c.expected), 2u);
    // Removed so that the next case starts with just its own looping templates in the folder.
    for (const auto& [path, text] : c.templates)
      std::filesystem::remove(dir / "resources" / (std::string(path) + ".json"));
  }
}

// A cycle needs a repeat: the same template twice side by side, or nested under different ones, is fine.
TEST_F(ContentTest, ATemplatePlacedTwiceIsNoCycle) {
  // "Things/Pair" is used three times in all: twice within the shelf and once directly in the
  // scene. None of these lies inside another "Things/Pair", so no problem may be reported.
  write(dir / "resources/Rack/Shelf.json", R"({"object": {"name": "Shelf", "children": [
    {"name": "Left", "template": "Things/Pair"}, {"name": "Right", "template": "Things/Pair"}]}})");
  write(
      dir / "scenes/One.json",
      R"({"objects": [{"name": "S", "template": "Rack/Shelf"}, {"name": "P", "template": "Things/Pair"}]})");
  write(dir / "scenes/Two.json", R"({"objects": []})");
  EXPECT_TRUE(checkContent(registry, dir).empty());
  auto e = makeEngine();
  e->loadSceneNow("One");
  // The path starts below S. The shelf's child is called "Left", and that name replaces "Pair" for
  // the template's root, so its child is reached as "Left/Inner".
  EXPECT_NE(e->find("S")->findChild("Left/Inner"), nullptr);
  EXPECT_NE(e->find("S")->findChild("Right/Inner"), nullptr);
  EXPECT_NE(e->find("P")->findChild("Inner"), nullptr);
}

TEST_F(ContentTest, SceneFilesOutsideTheBuildListAreCheckedAndNamed) {
  write(dir / "scenes/One.json", R"({"objects": []})");
  write(dir / "scenes/Two.json", R"({"objects": []})");
  // Wrong in two ways: it is absent from the build list and it uses an unknown type. Draft below
  // is well formed and is reported just for being unlisted.
  write(dir / "scenes/Spare.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  write(dir / "scenes/old/Draft.json", R"({"objects": []})");
  std::vector<std::string> texts;
  for (auto& p : checkContent(registry, dir)) texts.push_back(p.text());
  // The whole list is compared, so its order counts and nothing about "One" or "Two" may appear.
  // Unlisted files come first, then the problems inside them. A scene's name is its path below
  // scenes without the ending, hence "old/Draft".
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "scenes/Spare.json: not in the build list: build.json lists no scene \"Spare\"",
                "scenes/old/Draft.json: not in the build list: build.json lists no scene \"old/Draft\"",
                "scenes/Spare.json: A: Nope: unknown component type",
            }));
}

// A scene that cannot be loaded says why once and is never reported as loaded.
TEST_F(ContentTest, AFailedLoadIsNotLoggedAsLoaded) {
  write(dir / "scenes/One.json", R"({"objects": [{"name": "Old"}]})");
  auto e = makeEngine();
  ASSERT_TRUE(e->loadSceneNow("One"));
  // build.json lists "Two" but this test never writes its file. The name is therefore known and
  // the load fails on reading, unlike a name missing from the list.
  EXPECT_FALSE(e->loadSceneNow("Two"));
  EXPECT_EQ(
      e->log().countContaining("Scene \"Two\" could not be loaded: scenes/Two.json: the file does not exist"),
      1u);
  EXPECT_EQ(e->log().countContaining("Loaded scene \"Two\""), 0u);
  // Still 1 after the failed attempt, so the scene that was loaded before is not announced a
  // second time.
  EXPECT_EQ(e->log().countContaining("Loaded scene \"One\""), 1u);
}

// NaN cannot be written in a JSON file but reaches the readers from values made in code.
TEST_F(ContentTest, NotANumberIsRefusedByEveryNumberReader) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  nlohmann::json objects = nlohmann::json::array();
  // In these nested braces, a list made up of pairs that start with a string becomes a JSON
  // object, and other lists become arrays. The extra pair of braces after "components" therefore
  // makes an array with one component in it.
  objects.push_back(
      {{"name", "A"},
       {"position", {0, nan, 0}},
       {"components", {{{"type", "Linker"}, {"fields", {{"speed", nan}, {"distance", nan}}}}}}});
  auto e = makeEngine();
  e->loadSceneNow("One");
  ContentBuilder builder(*e, e->scene());
  BuildOptions options;
  options.file = "made.json";
  ContentProblems problems;
  // Called directly, since no file can carry these values. Problems are added to the list passed
  // in, and the objects are built and returned even though some of their values were refused.
  auto roots = builder.build(objects, options, problems);
  std::vector<std::string> texts;
  for (auto& p : problems) texts.push_back(p.text());
  // "distance" comes before "speed" although it was written second, because nlohmann::json keeps
  // an object's keys sorted.
  EXPECT_EQ(texts, (std::vector<std::string>{"made.json: A: position: element 1: not a finite number",
                                             "made.json: A: Linker.distance: not a finite number",
                                             "made.json: A: Linker.speed: not a finite number"}));
  ASSERT_EQ(roots.size(), 1u);
  // One bad element discards the whole vector, and refused fields keep the values the component
  // started with.
  EXPECT_EQ(roots[0]->transform().position(), Vec3(0, 0, 0));
  EXPECT_EQ(roots[0]->getComponent<Linker>()->speed, 0.0f);
  EXPECT_EQ(roots[0]->getComponent<Linker>()->distance, 0.0);
}

}  // namespace
}  // namespace quelmo::testing
