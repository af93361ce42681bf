#pragma once

// The chase camera of the vehicle package: behind and above the followed object, its position and turn
// smoothed, looking ahead into turns, and kept out of walls by a sphere swept from the target to the
// wanted spot. It follows any object: a car or bike (its heading comes from the motion when moving), or
// the helicopter (a second instance with its own distances). Put it on the camera's object, or on a rig
// whose child carries the Camera.
//   {"type": "CarCamera", "fields": {"playerCar": {"ref": "Car"}, "distance": 6.5, "height": 2.2}}
// `playerCar` is the followed target; code and content may set it directly, SetPlayerCar also snaps the
// camera behind its new target at once.

#include "platform/core/behaviour.h"

namespace quelmo::packages {

class CarCamera : public Behaviour {
 public:
  static constexpr const char* kTypeName = "CarCamera";
  static void reflect(TypeBuilder<CarCamera>& t);

  // --- fields ---
  Ref<SceneObject> playerCar;    // the followed target; empty: the camera stays where it is
  float distance = 6.5f;         // m behind the target
  float height = 2.2f;           // m above it
  float lookHeight = 1.0f;       // the point looked at, above the target's origin
  float positionDamping = 5.0f;  // per second; higher follows more tightly
  float rotationDamping = 3.5f;
  float lookAhead = 0.35f;      // s of the target's turn rate the view leads by
  float wallMargin = 0.3f;      // radius of the swept sphere, m
  float speedPullBack = 0.03f;  // extra distance per m/s of speed

  void SetPlayerCar(Ref<SceneObject> target);
  // The point the camera would take were nothing in the way (world), for tests.
  Vec3 wantedPosition() const { return wanted_; }

  void onLateFrame() override;

 private:
  void place(float dt, bool snap);
  float yaw_ = 0;  // radians, the heading the camera sits behind
  bool snap_ = true;
  Vec3 wanted_{0};
  Ref<SceneObject> last_;
};

}  // namespace quelmo::packages
