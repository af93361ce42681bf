/*
 * Checks the hours at which the night light goes on, goes off or is left alone, and the day
 * label's text.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "world/VantroTime.h"

namespace {

TEST(VantroTime, NightLightRule) {
  struct Case {
    float t;
    bool before;
    bool after;
  };
  // At exactly 4.0 the light keeps whatever state it had, hence two rows; 20.0 still turns it off,
  // 20.1 turns it on.
  const Case cases[] = {
      {3.9f, false, true},  {4.0f, false, false}, {4.0f, true, true},  {12.0f, true, false},
      {20.0f, true, false}, {20.1f, false, true}, {0.0f, false, true}, {23.9f, false, true},
  };
  quelmo::EngineConfig config;
  config.registry = std::make_shared<quelmo::TypeRegistry>();
  config.headless = true;
  quelmo::Engine engine(config);
  quelmo::Engine::Scope scope(engine);
  quelmo::SceneObject& light = engine.createObject("addLight");
  for (const Case& c : cases) {
    // One light serves every row, so its state is set afresh each time.
    light.setActive(c.before);
    VantroTime::applyNightLight(light, c.t);
    EXPECT_EQ(light.activeSelf(), c.after) << "t=" << c.t << " was " << c.before;
  }
}

TEST(VantroTime, DayLabel) { EXPECT_EQ(VantroTime::dayLabel(7), "7 /"); }

}  // namespace
