#pragma once

// The view settings of the world: the frame-rate cap (30 per second from the start), the quality level
// with the walking camera's far clipping distance, and whether the two cameras turn with the mouse.

#include "platform/core/behaviour.h"
#include "platform/render/camera_component.h"

class FramesPerSecond : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "FramesPerSecond";
  static void reflect(quelmo::TypeBuilder<FramesPerSecond>& t);

  static constexpr int32_t kFrameRate = 30;
  static constexpr float kFarClipFastest = 350.0f;  // quality level 0
  static constexpr float kFarClipBest = 2000.0f;    // quality level 3

  quelmo::Ref<quelmo::Camera> gamecam;  // the walking view's camera
  quelmo::Ref<quelmo::Camera> carcam;   // the vehicle view's camera
  quelmo::Vec3 rotation{0.0f};          // Euler angles given to both cameras by the mouse-look switch

  void onStart() override;
  // `par` is the engine's quality level index.
  void SetQuality(int32_t par);
  // 1 switches mouse-look on, 0 off; any other value changes nothing.
  void enabledRotation(int32_t par);
};
