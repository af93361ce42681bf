/*
 * Turns mouse movement into a local rotation measured from a remembered base, and converts the
 * axes setting from and to content values. Each frame onFrame compares the object's rotation with
 * the one it last wrote; a mismatch means other code turned the object, so the base is taken anew
 * and both angles return to 0. Otherwise the mouse delta is added to the angles, they are limited,
 * and the rotation is rebuilt from the base, so rounding errors do not pile up in the quaternion.
 */
#include "platform/packages/mouse_look.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace quelmo {
namespace {

struct AxesName {
  const char* name;
  packages::MouseLookAxes axes;
};
// The order must follow the enum's values 0, 1 and 2, because axesFromIndex and toValue index this
// table by number.
constexpr AxesName kAxesNames[] = {{"MouseXAndY", packages::MouseLookAxes::MouseXAndY},
                                   {"MouseX", packages::MouseLookAxes::MouseX},
                                   {"MouseY", packages::MouseLookAxes::MouseY}};

bool axesFromName(const std::string& s, packages::MouseLookAxes& out) {
  for (const auto& a : kAxesNames)
    if (s == a.name) {
      out = a.axes;
      return true;
    }
  return false;
}

bool axesFromIndex(int64_t i, packages::MouseLookAxes& out) {
  if (i < 0 || i > 2) return false;
  out = kAxesNames[i].axes;
  return true;
}

}  // namespace

bool FieldTraits<packages::MouseLookAxes>::fromJson(const nlohmann::json& j, packages::MouseLookAxes& out,
                                                    LoadContext&, std::string& error) {
  if (j.is_string() && axesFromName(j.get<std::string>(), out)) return true;
  if (j.is_number_integer() && axesFromIndex(j.get<int64_t>(), out)) return true;
  error = "expected mouse-look axes: \"MouseXAndY\", \"MouseX\" or \"MouseY\"";
  return false;
}

Value FieldTraits<packages::MouseLookAxes>::toValue(packages::MouseLookAxes v) {
  return Value(kAxesNames[static_cast<int>(v)].name);
}

bool FieldTraits<packages::MouseLookAxes>::fromValue(const Value& v, packages::MouseLookAxes& out) {
  if (const std::string* s = v.asString()) return axesFromName(*s, out);
  if (auto i = v.asInt()) return axesFromIndex(*i, out);
  return false;
}

}  // namespace quelmo

namespace quelmo::packages {
namespace {

// Quaternions q and -q are the same rotation.
bool sameRotation(Quat a, Quat b) {
  // For unit quaternions the dot product is the cosine of half the angle between them, so this
  // tolerates a difference of about 0.16 degrees.
  return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f;
}

}  // namespace

void MouseLook::reflect(TypeBuilder<MouseLook>& t) {
  t.field("axes", &MouseLook::axes);
  t.field("sensitivityX", &MouseLook::sensitivityX);
  t.field("sensitivityY", &MouseLook::sensitivityY);
  t.field("minimumX", &MouseLook::minimumX);
  t.field("maximumX", &MouseLook::maximumX);
  t.field("minimumY", &MouseLook::minimumY);
  t.field("maximumY", &MouseLook::maximumY);
}

void MouseLook::onEnable() {
  needsBase_ = true;
}

void MouseLook::onFrame() {
  Transform& t = transform();
  if (needsBase_ || !sameRotation(t.localRotation(), written_)) {
    base_ = t.localRotation();
    written_ = base_;
    turn_ = tilt_ = 0;
    needsBase_ = false;
    return;
  }
  Vec2 delta = inputOf(engine()).mouseDelta();
  if (axes != MouseLookAxes::MouseY) {
    turn_ += delta.x * sensitivityX * kDegreesPerPixel;
    // A range below 360 is a real limit. The defaults span 720, so the angle wraps instead and
    // stays small: 370 becomes 10. Taking min and max puts swapped limits in order, which
    // std::clamp requires.
    if (maximumX - minimumX < 360.0f)
      turn_ = std::clamp(turn_, std::min(minimumX, maximumX), std::max(minimumX, maximumX));
    else
      turn_ = std::fmod(turn_, 360.0f);
  }
  if (axes != MouseLookAxes::MouseX) {
    tilt_ += delta.y * sensitivityY * kDegreesPerPixel;
    // A movement of 20 pixels at sensitivity 15 adds 30 degrees, so with the default limits a
    // second one reaches 60 and a third changes nothing.
    tilt_ = std::clamp(tilt_, std::min(minimumY, maximumY), std::max(minimumY, maximumY));
  }
  // Turn about the starting view's up, then tilt about the turned right axis (the engine's Euler order: x,
  // then y). Tilting up is a negative angle about x, as +z forward and y up make +x tilt the view down.
  written_ = base_ * angleAxis(turn_, kVecUp) * angleAxis(-tilt_, kVecRight);
  // The value set must be the one kept in written_, or the next frame would take the difference
  // for an outside change and restart the look.
  t.setLocalRotation(written_);
}

}  // namespace quelmo::packages
