/*
 * Checks the inputs of a scripted game run: the shipped content, the JSON scripts of timed actions
 * and the watch strings. The two parsers fill an error string when they refuse their input, so the
 * tests print that string on a surprise and match parts of it for bad scripts. The content check
 * instead hands back a list of problems, which must be empty.
 */
#include <gtest/gtest.h>

#include "app/game.h"
#include "app/registry.h"
#include "app/script.h"
#include "app/watch.h"
#include "platform/scene/content_scenes.h"
#include "tests/support/test_paths.h"

namespace quelmo::app {
namespace {

TEST(RunnerTest, ShippedContentChecksCleanWithTheGameRegistry) {
  // Each problem becomes its own non-fatal failure, so one run reports them all.
  auto problems = checkContent(makeRegistry(), testing::sourceContentFolder(), prepareContentCheck);
  for (auto& p : problems) ADD_FAILURE() << p.text();
}

TEST(RunnerTest, ScriptsParseEveryActionForm) {
  // The entries are out of order on purpose. Sorted, they run 1.0, 1.5, 2.0 (press), 2.0
  // (click-at), 2.4, 3.0 and so on, so index 3 is the click-at only if equal times keep their
  // written order.
  auto j = nlohmann::json::parse(R"([
    {"at": 3.0, "key": "W", "down": false}, {"at": 1.0, "key": "W", "down": true},
    {"at": 1.5, "click": "ButtonName"}, {"at": 2.0, "press": "B"}, {"at": 2.4, "release": "B"},
    {"at": 2.0, "click-at": [640, 360]}, {"at": 4.0, "type": "Field", "text": "Pilot 7"},
    {"at": 5.0, "call": "Object Name", "op": "SelectVehicle", "arg": 3},
    {"at": 5.5, "call": "Object Name", "op": "SetScale", "arg": 0.5},
    {"at": 6.0, "call": "Object Name", "op": "gotButtonClick", "object": "ButtonGameHeliReal"}])");
  std::string error;
  auto actions = parseScript(j, error);
  ASSERT_TRUE(actions) << error;
  ASSERT_EQ(actions->size(), 10u);
  EXPECT_EQ((*actions)[0].target, "W");
  EXPECT_TRUE((*actions)[0].down) << "sorted by time";
  EXPECT_EQ((*actions)[3].kind, ScriptAction::Kind::ClickAt);
  EXPECT_EQ((*actions)[7].arg, Value(3));
  EXPECT_EQ((*actions)[8].arg, Value(0.5f));
  EXPECT_EQ((*actions)[9].objectArg, "ButtonGameHeliReal");
}

TEST(RunnerTest, BadScriptsNameTheEntryAndTheProblem) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"at": 1})", "a script is a JSON list"},
      {R"([{"key": "W", "down": true}])", "action 0: needs \"at\""},
      {R"([{"at": 1, "key": "W"}])", "action 0: a key action needs \"down\""},
      {R"([{"at": 1, "key": "W", "down": true}, {"at": 2, "click-at": [1]}])", "action 1: \"click-at\" must be [x, y]"},
      {R"([{"at": 1, "click": "A", "press": "A"}])", "needs exactly one of"},
      {R"([{"at": 1, "call": "A"}])", "a call needs \"op\""},
      {R"([{"at": 1, "call": "A", "op": "x", "arg": [1]}])", "\"arg\" must be"},
      {R"([{"at": -1, "click": "A"}])", "0 or more"},
  };
  // Matching a substring leaves the rest of the message free to change; "action 1" in a case pins
  // the index, counted from 0.
  for (auto [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(parseScript(nlohmann::json::parse(text), error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << " -> " << error;
  }
}

TEST(RunnerTest, WatchesSplitAtTheLastTwoColons) {
  Watch w;
  std::string error;
  ASSERT_TRUE(parseWatch("Heli:Real:KXHelicopterScript:altitude", w, error));
  EXPECT_EQ(w.object, "Heli:Real");
  EXPECT_EQ(w.component, "KXHelicopterScript");
  EXPECT_EQ(w.field, "altitude");
  // The first two have too few colons; the others have two but leave one part empty.
  for (const char* bad : {"Heli", "Heli:Comp", ":Comp:field", "Heli::field", "Heli:Comp:"})
    EXPECT_FALSE(parseWatch(bad, w, error)) << bad;
}

}  // namespace
}  // namespace quelmo::app
