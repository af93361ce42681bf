// The shared world's helicopter on its pad: left alone, its rotor spins up towards the hover speed by
// itself, and W then lifts it off within a few seconds, at the world's 30 frames a second and at 60 (the
// helicopter help panel says as much). Held from the spawn, W only raises the rotor a little a frame.

#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "tests/world/world_room.h"

namespace quelmo::testing {
namespace {

class WorldHelicopterTest : public WorldRoom {};

TEST_F(WorldHelicopterTest, LiftsOffWithinFiveSecondsOfWOnceTheRotorHasSpunUp) {
  constexpr double kIdle = 15;      // s on the pad, as in the single-player circuit
  constexpr double kLiftOff = 5;    // s of W at most
  constexpr float kOffThePad = 0.3f;
  struct Pilot {
    double fps;
    Engine* engine = nullptr;
    TarnHeliproject::KXHelicopterScript* heli = nullptr;
    double spawnedAt = 0, wAt = -1, liftedAt = -1;
    float rotorAtW = 0, hover = 0;
  };
  std::vector<Pilot> pilots = {{30}, {60}};
  for (Pilot& p : pilots) {
    frameStep_ = 1.0 / p.fps;
    p.engine = &player("fps" + std::to_string(static_cast<int>(p.fps)));
  }
  for (Pilot& p : pilots) {
    manager(*p.engine).Spawn8();
    const auto own = manager(*p.engine).ownHelicopters();
    ASSERT_EQ(own.size(), 1u);
    p.heli = own.front()->getComponent<TarnHeliproject::KXHelicopterScript>();
    p.hover = own.front()->getComponent<physics::Rigidbody>()->mass * 9.81f / p.heli->max_Rotor_Force;
    p.spawnedAt = p.engine->time();
  }
  const bool done = peers_.runUntil(
      [&] {
        bool all = true;
        for (Pilot& p : pilots) {
          Engine& e = *p.engine;
          if (p.wAt < 0 && e.time() - p.spawnedAt >= kIdle) {
            EXPECT_LT(p.heli->altitude, kOffThePad) << p.fps << " fps: still on the pad";
            p.rotorAtW = p.heli->rotor_Velocity;
            inputOf(e).queueKey("W", true);
            p.wAt = e.time();
          }
          if (p.wAt >= 0 && p.liftedAt < 0 && p.heli->altitude > kOffThePad) p.liftedAt = e.time();
          all = all && (p.liftedAt >= 0 || (p.wAt >= 0 && e.time() - p.wAt > kLiftOff));
        }
        return all;
      },
      std::chrono::seconds(120));
  ASSERT_TRUE(done);
  for (const Pilot& p : pilots) {
    SCOPED_TRACE(std::to_string(static_cast<int>(p.fps)) + " fps");
    EXPECT_GT(p.rotorAtW, 0.9f * p.hover) << "spun up by itself, hover at " << p.hover;
    EXPECT_LE(p.rotorAtW, p.hover * 1.001f) << "not past the hover speed without input";
    ASSERT_GE(p.liftedAt, 0) << "off the pad within " << kLiftOff << " s of W";
    EXPECT_LT(p.liftedAt - p.wAt, kLiftOff);
  }
}

}  // namespace
}  // namespace quelmo::testing
