/*
 * Loads a small scene in which the Help object takes itself and its children away, and checks with
 * counting components that nothing in that branch started or drew while Pad stayed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "missions/missions.h"
#include "platform/scene/content_scenes.h"
#include "tests/support/test_paths.h"

namespace quelmo {
namespace {

// Draws something every frame, so a surviving overlay child would show.
class OverlayPart : public Behaviour {
 public:
  static constexpr const char* kTypeName = "OverlayPart";
  void onStart() override { ++starts; }
  void onGui() override { ++draws; }
  // The counters are static because the instances are gone by the time they are read. Nothing
  // resets them, so another test using this type would have to do so.
  static inline int starts = 0;
  static inline int draws = 0;
};

TEST(HelpOverlayTest, TheOverlayRemovesItselfAndItsSubtreeBeforeAnythingRunsOrDraws) {
  auto dir = testing::freshTestFolder();
  std::ofstream(dir / "build.json") << R"({"scenes": ["Heli"]})";
  std::filesystem::create_directories(dir / "scenes");
  // An OverlayPart sits on each of the three levels, so a removal that missed a child or a
  // grandchild would raise a counter.
  std::ofstream(dir / "scenes/Heli.json") << R"({"objects": [
    {"name": "Pad"},
    {"name": "Help", "components": [{"type": "KXCommandInfo"}, {"type": "OverlayPart"}],
     "children": [{"name": "Window", "components": [{"type": "OverlayPart"}],
                   "children": [{"name": "ExitButton", "components": [{"type": "OverlayPart"}]}]}]}]})";
  auto registry = std::make_shared<TypeRegistry>();
  missions::registerTypes(*registry);
  registry->add<OverlayPart>();
  EngineConfig c;
  c.registry = registry;
  c.contentDir = dir;
  c.seed = 1;
  Engine engine(c);
  installContent(engine);
  ASSERT_TRUE(engine.loadSceneNow("Heli"));
  engine.run(3);
  EXPECT_EQ(OverlayPart::starts, 0);
  EXPECT_EQ(OverlayPart::draws, 0);
  EXPECT_EQ(engine.find("Help"), nullptr);
  EXPECT_EQ(engine.find("ExitButton"), nullptr);
  EXPECT_NE(engine.find("Pad"), nullptr);
  // Catches a leftover Window as well, which is not looked up by name.
  EXPECT_EQ(engine.scene().objectCount(), 1u);
}

}  // namespace
}  // namespace quelmo
