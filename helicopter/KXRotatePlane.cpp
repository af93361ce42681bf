/*
 * Drives one dial from a helicopter's flight values. onStart binds the helicopter, or starts a
 * repeating search that checkForHeliPlayer ends; until then onLateFrame does nothing. Once bound,
 * each late frame computes an absolute target angle and turns the needle by its difference from
 * the saved angle. The saved angles therefore have to match what was really applied, or the needle
 * stays off by the error.
 */
#include "helicopter/KXRotatePlane.h"

#include "platform/core/engine.h"

#include <cstdio>

#include "helicopter/enum_names.h"

namespace {

using TarnHeliproject::EnumName;
using TarnHeliproject::strumentType;

// Both conversions below read this table, so a new strumentType needs a row here and a case in
// onLateFrame.
constexpr EnumName<strumentType> kTypeNames[] = {
    {"altimeter", strumentType::altimeter}, {"speed", strumentType::speed},
    {"force", strumentType::force},         {"compass", strumentType::compass},
    {"horizon", strumentType::horizon},     {"fuel", strumentType::fuel},
    {"panelSolo", strumentType::panelSolo},
};

// Clockwise as seen by a camera that looks along +z.
constexpr quelmo::Vec3 kNeedleAxis{0.0f, 0.0f, -1.0f};

}  // namespace

namespace quelmo {

bool FieldTraits<strumentType>::fromJson(const nlohmann::json& j, strumentType& out, LoadContext&,
                                         std::string& error) {
  return TarnHeliproject::enumFromJson<strumentType>(j, kTypeNames, out, error);
}

bool FieldTraits<strumentType>::fromValue(const Value& v, strumentType& out) {
  return TarnHeliproject::enumFromValue<strumentType>(v, kTypeNames, out);
}

}  // namespace quelmo

namespace TarnHeliproject {

using namespace quelmo;

void KXRotatePlane::reflect(TypeBuilder<KXRotatePlane>& t) {
  t.field("_strumentType", &KXRotatePlane::_strumentType);
  t.field("needleSeconds", &KXRotatePlane::needleSeconds);
  t.field("needleMinutes", &KXRotatePlane::needleMinutes);
  t.field("_KXFlyControl", &KXRotatePlane::_KXFlyControl);
  t.field("rotationValue", &KXRotatePlane::rotationValue);
  t.field("savedAngleSeconds", &KXRotatePlane::savedAngleSeconds);
  t.field("savedAngleMinutes", &KXRotatePlane::savedAngleMinutes);
  t.field("savedAngl_z", &KXRotatePlane::savedAngl_z);
  t.field("realAngleSeconds", &KXRotatePlane::realAngleSeconds);
  t.field("realAngleMinutes", &KXRotatePlane::realAngleMinutes);
  t.field("realAngle_z", &KXRotatePlane::realAngle_z);
  t.field("AngleSeconds", &KXRotatePlane::AngleSeconds);
  t.field("AngleMinutes", &KXRotatePlane::AngleMinutes);
  t.field("Angle_z", &KXRotatePlane::Angle_z);
  t.field("horizonAngle", &KXRotatePlane::horizonAngle);
  // The string must match the one given to invokeRepeating and cancelInvoke, which find the method
  // by name.
  t.op("checkForHeliPlayer", &KXRotatePlane::checkForHeliPlayer);
}

void KXRotatePlane::onStart() {
  if (_strumentType == strumentType::force && !rotationValue) {
    if (SceneObject* text = find("textRotationValue")) rotationValue = text->getComponent<ui::Text>();
  }
  if (SceneObject* player = engine().findWithTag("Player")) {
    // A helicopter already set by content is kept, whatever carries the tag.
    if (!_KXFlyControl) _KXFlyControl = player->getComponent<KXHelicopterScript>();
  } else {
    invokeRepeating("checkForHeliPlayer", 1.0f, 1.0f);
  }
}

void KXRotatePlane::checkForHeliPlayer() {
  SceneObject* player = engine().findWithTag("Player");
  if (!player) return;
  if (!_KXFlyControl) _KXFlyControl = player->getComponent<KXHelicopterScript>();
  cancelInvoke("checkForHeliPlayer");
}

// The change is taken before saved is overwritten; the other order would give 0 each time. The
// angles advance even without a needle.
void KXRotatePlane::turnNeedle(SceneObject* needle, float target, float& saved, float& change) {
  change = target - saved;
  saved = target;
  if (needle) needle->transform().rotate(kNeedleAxis, change, Space::World);
}

void KXRotatePlane::onLateFrame() {
  KXHelicopterScript* heli = _KXFlyControl.get();
  if (!heli) return;
  switch (_strumentType) {
    case strumentType::altimeter:
    case strumentType::speed: {
      const float value = _strumentType == strumentType::altimeter ? heli->altitude : heli->speed;
      // A height of 250 gives 900 degrees, two and a half turns, on the main needle and 90 degrees
      // on the slower one.
      AngleSeconds = value * 360.0f / 100.0f;
      AngleMinutes = value * 36.0f / 100.0f;
      turnNeedle(needleSeconds.get(), AngleSeconds, savedAngleSeconds, realAngleSeconds);
      turnNeedle(needleMinutes.get(), AngleMinutes, savedAngleMinutes, realAngleMinutes);
      break;
    }
    case strumentType::force: {
      // Half rotor speed gives 166.5 degrees, and the text shows the same number.
      AngleSeconds = heli->aerodynamicForce * kForceDegrees;
      turnNeedle(needleSeconds.get(), AngleSeconds, savedAngleSeconds, realAngleSeconds);
      if (ui::Text* text = rotationValue.get()) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.1f", static_cast<double>(AngleSeconds));
        text->setText(shown);
      }
      break;
    }
    case strumentType::compass:
      // Passing north from 359 to 1 gives a change of -358, not +2; the needle still ends at the
      // right mark because both differ by a full turn.
      AngleSeconds = heli->airplaneangley;
      turnNeedle(needleSeconds.get(), AngleSeconds, savedAngleSeconds, realAngleSeconds);
      break;
    case strumentType::horizon: {
      AngleSeconds = heli->airplaneanglex;
      Angle_z = heli->airplaneanglez;
      // The plate turns about two axes in one call, so the differences are taken here and not in
      // turnNeedle. Pitch going from 5 to 8 and bank from 10 to 7 gives (3, 0, -3).
      realAngleSeconds = AngleSeconds - savedAngleSeconds;
      realAngle_z = Angle_z - savedAngl_z;
      savedAngleSeconds = AngleSeconds;
      savedAngl_z = Angle_z;
      horizonAngle = Vec3(realAngleSeconds, 0.0f, realAngle_z);
      if (SceneObject* plate = needleSeconds.get()) plate->transform().rotate(horizonAngle, Space::Self);
      break;
    }
    case strumentType::fuel:
      // This case writes to the helicopter as well as reading it. The lower bound keeps the needle
      // from turning back past its zero mark; 25 units of fuel stand at 90 degrees.
      if (heli->fuel < 0) heli->fuel = 0;
      AngleSeconds = heli->fuel * 360.0f / 100.0f;
      turnNeedle(needleSeconds.get(), AngleSeconds, savedAngleSeconds, realAngleSeconds);
      break;
    case strumentType::panelSolo:
      break;
  }
}

}  // namespace TarnHeliproject
