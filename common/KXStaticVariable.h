#pragma once

// Cross-scene values of the helicopter scenes: the helicopter type chosen in the demo menu, whether a
// scene was opened from that menu, and the helicopter's maximal rotor force.
//
// The values live for the whole run and survive scene loads. Each engine holds its own block (tests run
// several peers in one process); the accessors resolve to the block of the engine that is dispatching
// (Engine::current()), which in the game, with one engine, is the process-wide value. Calling them with
// no engine current is a programmer error (std::logic_error).

#include <cstdint>

namespace TarnHeliproject {

enum class HeliType : std::int32_t { realHeli = 0, cubeHeli = 1 };

class KXStaticVariable {
 public:
  using HeliType = TarnHeliproject::HeliType;

  // The helicopter model chosen in the demo menu; realHeli until set.
  static HeliType& heliType();
  // Set by the demo menu when it opens a helicopter scene; false until then.
  static bool& gotOpenSceneFromMainMenu();
  // Maximal rotor force every helicopter gets when it is created.
  static constexpr float heliRotorMaxForce = 20000.0f;
};

}  // namespace TarnHeliproject
