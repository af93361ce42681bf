// The virtual axis source (the on-screen joystick) read on its own and together with the keys of the
// axis of the same name.

#include <gtest/gtest.h>

#include "platform/input/input.h"

#include "platform/core/engine.h"

namespace quelmo::testing {
namespace {

class VirtualAxisTest : public ::testing::Test {
 protected:
  VirtualAxisTest() {
    EngineConfig c;
    c.name = "test";
    c.seed = 1;
    c.captureLog = true;
    engine = std::make_unique<Engine>(c);
    // Built whole rather than assigned field by field: GCC 12 at -O3 takes the assignment of a short
    // literal into a default-made string for a read of uninitialised bytes.
    input().defineAxis({.name = "Vertical",
                        .positive = "Up",
                        .negative = "Down",
                        .altPositive = {},
                        .altNegative = {},
                        .sensitivity = 1000,  // reaches the pressed direction in one frame
                        .gravity = 1000});    // and rest in one frame
  }
  Input& input() const { return inputOf(*engine); }

  std::unique_ptr<Engine> engine;
};

TEST_F(VirtualAxisTest, TheVirtualValueAloneIgnoresHeldKeysWhileTheAxisAddsBoth) {
  struct Case {
    const char* key;  // held, or none
    float joystick;   // fed to the virtual source
    float virtualAlone, axis, raw;
  };
  for (Case c : {Case{nullptr, 0.6f, 0.6f, 0.6f, 0.6f}, Case{"Up", 0.0f, 0.0f, 1.0f, 1.0f},
                 Case{"Up", -0.4f, -0.4f, 0.6f, 0.6f}, Case{"Down", 0.3f, 0.3f, -0.7f, -0.7f},
                 Case{"Up", 0.8f, 0.8f, 1.0f, 1.0f}, Case{nullptr, 1.7f, 1.0f, 1.0f, 1.0f},
                 Case{"Down", -2.5f, -1.0f, -1.0f, -1.0f}}) {
    SCOPED_TRACE(std::string(c.key ? c.key : "no key") + " with " + std::to_string(c.joystick));
    if (c.key) input().queueKey(c.key, true);
    input().setVirtualAxis("Vertical", c.joystick);
    engine->step();
    EXPECT_FLOAT_EQ(input().virtualAxis("Vertical"), c.virtualAlone);
    EXPECT_FLOAT_EQ(input().getAxis("Vertical"), c.axis);
    EXPECT_FLOAT_EQ(input().getAxisRaw("Vertical"), c.raw);
    if (c.key) input().queueKey(c.key, false);
    input().setVirtualAxis("Vertical", 0);
    engine->step();
    ASSERT_FLOAT_EQ(input().getAxis("Vertical"), 0) << "back at rest before the next case";
  }
}

TEST_F(VirtualAxisTest, AVirtualAxisNeedsNoDefinitionAndReadsZeroOnceCleared) {
  EXPECT_FLOAT_EQ(input().virtualAxis("Horizontal"), 0) << "nothing feeds it";
  input().setVirtualAxis("Horizontal", -0.25f);
  EXPECT_FLOAT_EQ(input().virtualAxis("Horizontal"), -0.25f) << "at once, not at the next poll";
  EXPECT_FLOAT_EQ(input().getAxis("Horizontal"), -0.25f);
  input().setVirtualAxis("Horizontal", 0);
  EXPECT_FLOAT_EQ(input().virtualAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(input().getAxis("Horizontal"), 0);
}

}  // namespace
}  // namespace quelmo::testing
