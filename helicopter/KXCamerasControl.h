#pragma once

// The helicopter's cameras: an ordered list cycled by the key C or the touch handler MUI_changeCamera,
// the aiming camera (element 1) announced with the named message "cameraAIM" (true exactly while it is
// current) to the helicopter's own object, and the hand-over when the helicopter is wrecked.
//
// Element 0 is the level's shared follow camera: when the list leaves it empty it is the scene object
// "SharedCameraFollow", whose NewSmoothFollow is pointed at the helicopter when this behaviour starts.
// At a wreck ("changeCameraBeforeDIE") camera 0 becomes the only active camera; 1 s later it stops
// following and goes back to where it was when the helicopter started; the follow camera reloads the
// level 6 s after the wreck ("restartLevel"). When the helicopter is destroyed camera 0 is activated,
// so the level keeps a live camera. In a 2D scene (`is2DGame`) there is no cycling, and a wreck only
// asks the 2D camera ("camera2D" when not set) to reload the level.

#include <vector>

#include "helicopter/NewSmoothFollow.h"
#include "platform/core/behaviour.h"
#include "platform/render/camera_component.h"

namespace TarnHeliproject {

class KXCamerasControl : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXCamerasControl";
  static void reflect(quelmo::TypeBuilder<KXCamerasControl>& t);

  static constexpr float kStopFollowingSeconds = 1.0f;

  // --- settings and state (content names) ---
  bool is2DGame = false;
  std::vector<quelmo::Ref<quelmo::SceneObject>> Cameras;  // in cycling order; 0 the follow camera, 1 aiming
  int32_t currentCamera = 0;
  int32_t totCameras = 3;  // cycled through; the list is padded to this many (missing ones show nothing)
  quelmo::Vec3 cameraFollowStartPos{0.0f};
  quelmo::Quat cameraFollowStartRot{1.0f, 0.0f, 0.0f, 0.0f};
  quelmo::Ref<NewSmoothFollow> _NSF;
  quelmo::Ref<quelmo::Camera> camera2D;

  // The next camera of the cycle (nothing in a 2D scene).
  void MUI_changeCamera();
  // The wreck's hand-over (the damage behaviour's named message).
  void changeCameraBeforeDIE();

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  [[nodiscard]] quelmo::Routine executeChange();
  void deactivateAll();
};

}  // namespace TarnHeliproject
