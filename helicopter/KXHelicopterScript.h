#pragma once

// The behaviour that flies a helicopter: the rotor-speed state, lift and torques in each physics step,
// the flight values the instruments read, fuel and its alerts, the warning light, altitude hold, the
// ceilings, the upright recovery, and the controls (keyboard axes, touch buttons and joystick, hot keys).
// The computations live in flight_model.h; this class reads the scene, calls them and writes back.
//
// One class serves the networked helicopter of the shared world and the helicopters of the single-player
// scenes (`isMultiplayer` off). Ownership is decided once, in onCreate: the owner simulates and streams
// its pose; a copy owned by another peer is tagged "remote", made kinematic, has the behaviours of
// `listToDeactivateOnRemotePlayer` switched off and only follows the stream: the networked view
// observes this behaviour, whose stream record is the world position and then the world rotation.
//
// The objects found by name ("Camera_below", "_alarm", "lightRedGreen", "altitudeSensor",
// "textMessageFuelAlert") are looked up among the helicopter's own active descendants first and in the
// whole scene only when it has none, so that in a world of several helicopters each reads its own. The
// under-view camera is switched to match `showCameraUnderView` once found.

#include <vector>

#include "helicopter/behaviour_ref.h"
#include "helicopter/flight_model.h"
#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/net/state_stream.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/text.h"

namespace TarnHeliproject {

class KXHelicopterScript : public quelmo::Behaviour, public quelmo::net::StreamObserver {
 public:
  static constexpr const char* kTypeName = "KXHelicopterScript";
  static void reflect(quelmo::TypeBuilder<KXHelicopterScript>& t);

  // --- settings and state (content names; scene-set unless a value is given) ---
  bool isMultiplayer = true;
  bool is2DGame = false;
  float maxAltitude2DGame = 50;
  float maxAltitude = 200;
  quelmo::Ref<quelmo::SceneObject> main_Rotor_GameObject;
  quelmo::Ref<quelmo::SceneObject> tail_Rotor_GameObject;
  float max_Rotor_Force = 22241.107f;  // replaced by the shared maximum in onCreate
  float max_Rotor_Velocity = 7200;     // degrees per second of the main rotor model at full speed
  float rotor_Velocity = 0;            // 0..1 after each frame: the power state of the model
  float rotor_Rotation = 0;            // degrees, kept in 0..360
  float max_tail_Rotor_Force = 15000;
  float max_Tail_Rotor_Velocity = 2200;
  float tail_Rotor_Velocity = 0;  // tail command, not clamped
  float tail_Rotor_Rotation = 0;
  float forward_Rotor_Torque_Multiplier = 0.5f;
  float sideways_Rotor_Torque_Multiplier = 0.5f;
  float _speed = 5;
  bool main_Rotor_Active = true;
  bool tail_Rotor_Active = true;
  float v = 0;         // pitch input
  float h_2 = 0;       // roll input
  float v_2 = 0;       // collective input
  float h = 0;         // yaw input
  float altitude = 0;  // above the first surface under the sensor; 0 when nothing is hit
  quelmo::Ref<quelmo::SceneObject> altitudeSensor;
  float speed = 0;             // miles per hour
  float aerodynamicForce = 0;  // the clamped rotor speed
  float airplaneangley = 0, airplaneanglex = 0, airplaneanglez = 0;
  quelmo::Ref<quelmo::ui::Text> textMessageFuelAlert;  // the fuel alert line
  float fuel = 100;
  float fuelConsume = 0.001f;  // per physics step at full rotor speed
  quelmo::Ref<quelmo::MeshRenderer> _lightRedGreen;
  // Element 0 the green light, element 1 the red one, given to the light's renderer as its material.
  std::vector<quelmo::MeshMaterial> _greenRedMAT;
  bool keepLastY = false;
  bool stopEngine = false;
  quelmo::Ref<quelmo::audio::AudioSource> alarmAS;
  float landingAltitudeAlarm = 2;
  bool atStartEngineIsStoped = false;
  float powerFactor = 4;
  float waitTime = 3;
  float velocityThreshold = 1;
  float lastOkTime = 0;

  quelmo::Vec3 correctPlayerPos{0.0f};
  quelmo::Quat correctPlayerRot{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<BehaviourRef> listToDeactivateOnRemotePlayer;
  bool controlledByInput = true;  // templates set false; the owner sets it true
  bool useKeyBoardCommands = false;
  float mobile_v2 = 0;
  float mobile_h2 = 0;
  bool showCameraUnderView = false;
  quelmo::Ref<quelmo::SceneObject> cameraUnderView;

  // Kept by the "isFlying" message of the landing trigger: false while something touches it.
  bool flying = true;

  // --- operations (by name: touch buttons, keys, messages) ---
  void MUI_keepQuote();  // altitude hold on / off
  void RightHeli();      // lift by 1 and roll upright
  void gotVerticalDOWN() { mobile_v2 = 1; }
  void gotVerticalUP() { mobile_v2 = 0; }
  void gotVerticalDOWN_Back() { mobile_v2 = -1; }
  void gotVerticalUP_Back() { mobile_v2 = 0; }
  void gotHorizontalDOWN_DX() { mobile_h2 = 1; }
  void gotHorizontalUP_DX() { mobile_h2 = 0; }
  void gotHorizontalDOWN_SX() { mobile_h2 = -1; }
  void gotHorizontalUP_SX() { mobile_h2 = 0; }
  void gotStopEngine() { stopEngine = !stopEngine; }
  void gotDownEngineDOWN() { mobile_v2 = -1; }
  void gotDownEngineUP() { mobile_v2 = 0; }
  void isFlying(bool on) { flying = on; }

  // --- networking ---
  // Whether the local peer owns (and so simulates) this helicopter; true for a local helicopter.
  bool isMine() const { return owned_; }
  // Turns a freshly created helicopter into a copy of another peer's: tag "remote", the listed
  // behaviours off, kinematic without gravity, the rotor spinners on. onCreate calls it for a
  // helicopter that another peer owns.
  void becomeRemoteCopy();
  // The state stream, in its order: world position, then world rotation.
  void writeStreamState(quelmo::Vec3& position, quelmo::Quat& rotation) const;
  void readStreamState(quelmo::Vec3 position, quelmo::Quat rotation);
  // The networked view's stream: the owner writes its pose, a copy reads the pose to follow.
  void onSerializeState(quelmo::net::StateStream& stream) override;

  // The rigid body's mass and the world's gravity give this (may exceed 1).
  float currentHoverSpeed() const;

  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onFrame() override;

 private:
  [[nodiscard]] quelmo::Routine multiplayerPostStart();
  void lookUpReferences(bool withFuelText);
  quelmo::SceneObject* findOwnOrScene(std::string_view name) const;
  void setLight(int material);
  void setLocks(const quelmo::physics::MotionLocks& locks);
  quelmo::physics::MotionLocks currentLocks() const;
  flight::ControlSettings controlSettings() const;
  flight::AxisReadings readAxes() const;
  void uprightCheck();
  void hotKeys();
  void measureFlight();
  void spinRotorModels();
  void powerStep();
  void fuelAlert();
  void emptyTank();

  quelmo::Ref<quelmo::physics::Rigidbody> body_;
  quelmo::Ref<quelmo::audio::AudioSource> engineSound_;
  bool owned_ = true;
  int lightMaterial_ = -1;  // the element of _greenRedMAT last given to the light; -1 before any
};

}  // namespace TarnHeliproject
