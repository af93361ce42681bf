#pragma once

// The helicopter's flight model and controls as functions of state and inputs, so that the behaviour's
// hooks stay thin and every rule can be checked without a scene. Units: world units, seconds, degrees;
// forces and torques in the helicopter's own axes (x right, y up, z forward).

#include <optional>
#include <string>

#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace TarnHeliproject::flight {

using quelmo::Quat;
using quelmo::Vec3;

// What the rotors produce at a given rotor speed.
struct RotorSettings {
  float maxRotorForce = 20000.0f;         // lift at rotor speed 1
  float forwardTorqueMultiplier = 0.5f;   // pitch torque per unit of pitch input, fraction of the lift
  float sidewaysTorqueMultiplier = 0.5f;  // roll torque per unit of roll input, fraction of the lift
  float rollFactor = 5.0f;                // further factor on the roll torque only
  float maxTailRotorForce = 15000.0f;     // tail torque at tail command 1
  bool mainRotorActive = true;
  bool tailRotorActive = true;
};

// A continuous force and torque for one physics step, local axes.
struct RotorLoads {
  Vec3 force{0.0f};
  Vec3 torque{0.0f};
};

// Lift along the helicopter's up, pitch and roll torques from the inputs, the main rotor's reaction
// torque and the tail rotor's counter-torque. `rotorVelocity` is the fraction of full rotor speed,
// `tailCommand` the tail rotor command, `pitch` and `roll` the inputs in -1..1.
RotorLoads rotorLoads(const RotorSettings& s, float rotorVelocity, float tailCommand, float pitch,
                      float roll);

// The rotation after one step of self-levelling: a slerp towards the level rotation of the same heading
// by stepSeconds * rotorVelocity * 2, or nothing when the helicopter is tilted 80 degrees or more.
std::optional<Quat> levelledRotation(Quat rotation, float stepSeconds, float rotorVelocity);

// The rotor speed whose lift carries the weight: mass * |gravityY| / maxRotorForce (may exceed 1).
float hoverSpeed(float mass, float gravityY, float maxRotorForce);

// The rotor speed after one frame, before the clamp: with collective input it moves by 0.001 * input
// (per frame, not scaled by time); without, it closes the gap to `hover` by 15 * dt * dt (clamped to
// 0..1) of the gap.
float nextRotorSpeed(float rotorVelocity, float collective, float hover, float frameSeconds);

// The tail rotor command that cancels the main rotor's reaction torque, less the yaw input.
float tailCommand(float maxRotorForce, float rotorVelocity, float maxTailRotorForce, float yaw);

// Whether the helicopter counts as fine for the upright recovery: its up has a positive world y, or it
// moves faster than `velocityThreshold` (units per second).
bool uprightOrMoving(Vec3 up, float speed, float velocityThreshold);

// The rotation of the upright recovery: the look rotation of the current forward with world up, so the
// bank goes and heading and pitch stay.
Quat uprightRotation(Quat rotation);

// The height the ceiling sets, or nothing when the helicopter is below it. In 2D mode it holds the
// helicopter at `maxAltitude2D`; in 3D mode it drops it to 20 below `maxAltitude`.
std::optional<float> ceilingHeight(float y, bool is2DGame, float maxAltitude2D, float maxAltitude);

// The landing alarm's band: 0.3 <= altitude < landingAltitudeAlarm.
bool inLandingAlarmBand(float altitude, float landingAltitudeAlarm);

// A copy that follows the state stream: it closes 5 * dt (clamped to 0..1) of the gap in position and
// turns by the normalised linear interpolation with the same factor.
struct Pose {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
Pose followStream(const Pose& current, const Pose& target, float frameSeconds);

// The motion locks while altitude hold is on (vertical position; in 2D also depth and yaw), and after
// it is released (none; in 2D depth and yaw stay locked).
quelmo::physics::MotionLocks holdLocks(bool is2DGame);
quelmo::physics::MotionLocks releasedLocks(bool is2DGame);

// "!!! !!! !!! FUEL Alert : " and the fuel in the shortest decimal form that reads back the same.
std::string fuelAlertText(float fuel);
// The shortest decimal text of a float that reads back the same ("9.5", "-0.001", "1e-05").
std::string floatText(float v);

// --- controls ---

// The input readings of one moment: the engine's smoothed axes and the touch joystick's values.
struct AxisReadings {
  float vertical = 0;         // "Vertical": pitch (arrow keys up and down)
  float horizontal = 0;       // "Horizontal": yaw (D and A)
  float vertical2 = 0;        // "Vertical2": collective (W and S)
  float horizontal2 = 0;      // "Horizontal2": roll (arrow keys right and left)
  float touchVertical = 0;    // the on-screen joystick's "Vertical"
  float touchHorizontal = 0;  // the on-screen joystick's "Horizontal"
};

struct ControlSettings {
  bool useKeyBoardCommands = false;  // false: touch buttons and joystick
  bool is2DGame = false;             // no roll and no yaw input
  float powerFactor = 4.0f;          // divisor of the collective input
};

// The four control values of the flight model.
struct Controls {
  float v = 0;    // pitch
  float h_2 = 0;  // roll
  float v_2 = 0;  // collective
  float h = 0;    // yaw
};

// Pitch and roll, read in each physics step. In touch mode the joystick's pitch counts only above a
// height of 5 (closer to the ground `v` keeps its value) and roll comes from the touch buttons.
void readPitchAndRoll(Controls& c, const ControlSettings& s, const AxisReadings& a, float altitude,
                      float mobileH2);

// Collective and yaw, read each frame. With the engine off the collective is -1 in both modes; touch
// mode takes the collective from the touch buttons over the power factor and the joystick's yaw only
// above a height of 5.
void readCollectiveAndYaw(Controls& c, const ControlSettings& s, const AxisReadings& a, float altitude,
                          float mobileV2, bool stopEngine);

}  // namespace TarnHeliproject::flight
