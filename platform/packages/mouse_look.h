#pragma once

// Turns its object with the mouse: moving the mouse right turns it right (about the starting view's
// up), moving it up tilts it up (about its own right), within limits. In content:
//   {"type": "MouseLook", "fields": {"axes": "MouseXAndY", "sensitivityX": 10, "sensitivityY": 10,
//    "minimumY": -60, "maximumY": 60}}
// Each pixel of mouse movement (Input::mouseDelta) turns by sensitivity x 0.1 degrees. The angles are
// measured from the local rotation the object had when the look began; when other code sets the local
// rotation (a view reset), the look starts again from there. The first frame after enabling, or after
// such a reset, ignores the mouse, so a pointer that jumps into the window does not spin the view.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace quelmo::packages {

enum class MouseLookAxes { MouseXAndY, MouseX, MouseY };

}  // namespace quelmo::packages

namespace quelmo {

// "MouseXAndY", "MouseX" or "MouseY", or 0..2.
template <>
struct FieldTraits<packages::MouseLookAxes> {
  static std::string typeName() { return "mouse-look axes"; }
  static bool fromJson(const nlohmann::json& j, packages::MouseLookAxes& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(packages::MouseLookAxes v);
  static bool fromValue(const Value& v, packages::MouseLookAxes& out);
};

}  // namespace quelmo

namespace quelmo::packages {

class MouseLook : public Behaviour {
 public:
  static constexpr const char* kTypeName = "MouseLook";
  static void reflect(TypeBuilder<MouseLook>& t);
  static constexpr float kDegreesPerPixel = 0.1f;  // at sensitivity 1

  // --- fields (content names) ---
  MouseLookAxes axes = MouseLookAxes::MouseXAndY;
  float sensitivityX = 15.0f;
  float sensitivityY = 15.0f;
  float minimumX = -360.0f;  // turn limits; a range of 360 or more turns freely
  float maximumX = 360.0f;
  float minimumY = -60.0f;  // tilt limits, degrees up from the starting view
  float maximumY = 60.0f;

  // The turn and tilt from the starting view, degrees.
  float turn() const { return turn_; }
  float tilt() const { return tilt_; }

  void onEnable() override;
  void onFrame() override;

 private:
  Quat base_{1, 0, 0, 0};     // the local rotation the angles start from
  Quat written_{1, 0, 0, 0};  // what this behaviour last set
  bool needsBase_ = true;
  float turn_ = 0;
  float tilt_ = 0;
};

}  // namespace quelmo::packages
