#pragma once

// One dial of the cockpit panel: it reads the flight values of the local player's helicopter (the object
// tagged "Player") and turns its needles by the change since the last frame, so a needle's total turn is
// always the current target angle. Needles turn clockwise on the screen (about the world axis (0, 0, -1),
// about their own position); their zero mark is wherever content points them at the start.
//
//   altimeter  main needle one turn per 100 units of height, second needle one turn per 1000
//   speed      main needle one turn per 100 miles per hour, second needle one turn per 1000
//   force      rotor speed x 333 degrees; the number beside it shows that angle with one decimal
//   compass    the heading (0..360)
//   horizon    the plate turns in its own axes by the change of pitch (about x) and bank (about z)
//   fuel       one turn for a full tank of 100; a negative fuel of the helicopter is set back to 0
//   panelSolo  a panel without a moving needle
//
// The helicopter is looked for when the dial starts and then once a second until one exists; the dial
// binds once and stays still after its helicopter is gone.
//
// Dials move in the late frame hook, after every helicopter's frame step, whichever was created first:
// they show this frame's values, and the empty-tank reaction of the helicopter always sees a negative
// fuel before the fuel gauge sets it back to 0 (so an empty tank stops the engine, as it should).

#include <string>

#include "helicopter/KXHelicopterScript.h"
#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

namespace TarnHeliproject {

enum class strumentType : int32_t {
  altimeter = 0,
  speed = 1,
  force = 2,
  compass = 3,
  horizon = 4,
  fuel = 5,
  panelSolo = 6,
};

class KXRotatePlane : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXRotatePlane";
  static void reflect(quelmo::TypeBuilder<KXRotatePlane>& t);

  // The force gauge's needle turns this many degrees at full rotor speed.
  static constexpr float kForceDegrees = 333.0f;

  // --- settings (content names) ---
  strumentType _strumentType = strumentType::altimeter;
  quelmo::Ref<quelmo::SceneObject> needleSeconds;  // the main needle; for the horizon, its plate
  quelmo::Ref<quelmo::SceneObject> needleMinutes;  // the slower needle of the altimeter and speed dial
  quelmo::Ref<KXHelicopterScript> _KXFlyControl;   // the helicopter shown; found by tag when empty
  quelmo::Ref<quelmo::ui::Text> rotationValue;     // the force gauge's number; "textRotationValue" if empty

  // --- state: angles already applied, this frame's change and this frame's targets (degrees) ---
  float savedAngleSeconds = 0, savedAngleMinutes = 0, savedAngl_z = 0;
  float realAngleSeconds = 0, realAngleMinutes = 0, realAngle_z = 0;
  float AngleSeconds = 0, AngleMinutes = 0, Angle_z = 0;
  quelmo::Vec3 horizonAngle{0.0f};  // this frame's turn of the horizon plate: (d pitch, 0, d bank)

  // One step of the search for the helicopter (run once a second by name until it finds one).
  void checkForHeliPlayer();

  void onStart() override;
  void onLateFrame() override;

 private:
  // Turns `needle` clockwise on the screen by target - saved, and makes target the saved angle.
  static void turnNeedle(quelmo::SceneObject* needle, float target, float& saved, float& change);
};

}  // namespace TarnHeliproject

namespace quelmo {

// "altimeter", "speed", "force", "compass", "horizon", "fuel", "panelSolo", or the number.
template <>
struct FieldTraits<TarnHeliproject::strumentType> {
  static std::string typeName() { return "instrument type"; }
  static bool fromJson(const nlohmann::json& j, TarnHeliproject::strumentType& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(TarnHeliproject::strumentType v) { return Value(static_cast<int32_t>(v)); }
  static bool fromValue(const Value& v, TarnHeliproject::strumentType& out);
};

}  // namespace quelmo
