#pragma once

// The walking character. On the owning peer it turns keys and the raw "Horizontal" / "Vertical" axes
// into moves of the character controller (one key wins: E over Q over backward over forward, so there is
// no diagonal), applies a constant fall of 9.81 units per second, and hands its velocity and turn speed
// to the transform-replication component. On every copy it derives the animation parameters "Speed" and
// "Direction" from how far the object really moved since the last frame, so remote copies animate from
// the stream alone. A hard contact on the owner throws the character into its ragdoll on every peer
// ("ragdoll"), for 6.05 s, after which it stands up where the ragdoll came to rest.
//
// The jump: while Space is held inside the 0.1 s window that a press of Space opens (the frame of the
// press itself does not jump), the character rises at kJumpSpeed. The rise is measured in game time,
// the part of each frame that lies inside the window, so a full jump lifts by kJumpSpeed x 0.1 = 3 units
// at any frame rate: what one unit a frame gave at 30 frames per second.

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/net/transform_view.h"
#include "platform/packages/mouse_look.h"
#include "platform/physics/character_controller.h"

namespace quelmo {
class Input;
}

class RPGMovement : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "RPGMovement";
  static void reflect(quelmo::TypeBuilder<RPGMovement>& t);

  static constexpr float kFall = 9.81f;           // units per second, constant
  static constexpr float kJumpWindow = 0.1f;      // seconds after a press of Space
  static constexpr float kJumpSpeed = 30.0f;      // units per second inside the window
  static constexpr float kAxisDead = 0.1f;        // raw axis values within this read as released
  static constexpr float kSpeedSmoothing = 5.0f;  // "Speed" moves at most this much per second
  static constexpr float kAnimAfter = 0.05f;      // ragdoll: seconds before the animation stops
  static constexpr float kReturnAfter = 6.0f;     // ragdoll: seconds lying, after that
  static constexpr quelmo::Vec3 kDollRest{0, 1, 0};

  // --- fields, in declaration order ---
  bool canMove = false;               // owned by this peer (set when it starts)
  quelmo::Ref<quelmo::SceneObject> cam;  // the camera rig; active on the owner only
  int32_t force = 0;                  // contact speed above which the ragdoll begins, units per second
  quelmo::Ref<quelmo::SceneObject> doll;  // the ragdoll, a child, inactive in normal play
  float ForwardSpeed = 0;
  float BackwardSpeed = 0;
  float StrafeSpeed = 0;
  float RotateSpeed = 0;  // degrees per second
  quelmo::Vec3 m_LastPosition{0};
  quelmo::Vec3 m_CurrentMovement{0};  // this frame's velocity from input, world units per second
  float m_CurrentTurnSpeed = 0;       // degrees per second, negative: left
  bool jumpFired = false;
  quelmo::Ref<quelmo::packages::MouseLook> mLook;

  // The remote-call target: the ragdoll, on every peer that receives "ragdoll".
  void ragdoll();
  // The smoothed "Speed" value.
  float smoothedSpeed() const { return speed_; }

  void onStart() override;
  void onFrame() override;
  void onContact(const quelmo::ContactInfo& contact) override;

 private:
  void move(quelmo::Input& input, bool chat);
  void animationStep();
  [[nodiscard]] quelmo::Routine jumpWindow(double opened);
  [[nodiscard]] quelmo::Routine Anim();
  [[nodiscard]] quelmo::Routine Return();

  float speed_ = 0;
  double jumpOpened_ = -1;  // game time of the press that opened the window
  quelmo::Ref<quelmo::audio::AudioSource> audio_;
  quelmo::Ref<quelmo::physics::CharacterController> controller_;
  quelmo::Ref<quelmo::anim::Animator> animator_;
  quelmo::Ref<quelmo::net::TransformView> replication_;
};
