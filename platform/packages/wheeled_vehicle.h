#pragma once

// What cars and motorbikes share: a Rigidbody on the same object carried by the physics layer's raycast
// vehicle, an engine with an automatic gearbox, brakes, speed-dependent steering, anti-roll, drag and
// downforce, damage from hard contacts, the wheel meshes that turn, steer and follow the suspension, and
// the engine and tyre sounds. CarController and BikeController add the driver's side.
//
// Content (fields below; all optional but `wheels`):
//   {"type": "CarController", "fields": {"wheels": [{"ref": "Car/Wheels/FL"}, ...], "maxTorque": 160, ...}}
// Each wheel object is placed where the wheel's centre sits with the car at rest; its children are the
// wheel's meshes (a cylinder along y turned onto x). Wheels in front of the object's origin (z > 0)
// steer; `drive` picks the driven ones.
//
// The physics runs only where the object is simulated: on a copy whose NetworkView belongs to another
// peer the wheels follow the body and nothing drives or brakes it.

#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/packages/drivetrain.h"
#include "platform/packages/handling.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace quelmo {
class MeshRenderer;
}

namespace quelmo::packages {

// What the driver asks for this step, all in -1..1 or 0..1.
struct DriverInput {
  float throttle = 0;  // forward pedal
  float brake = 0;     // brake pedal (reverse at standstill)
  float steer = 0;     // right positive
  bool handbrake = false;
  bool boost = false;
};

class WheeledVehicle : public Behaviour {
 public:
  static void reflect(TypeBuilder<WheeledVehicle>& t);
  WheeledVehicle();
  ~WheeledVehicle() override;

  // --- fields: wheels and suspension ---
  std::vector<Ref<SceneObject>> wheels;
  float frontWheelRadius = 0.32f;  // m
  float rearWheelRadius = 0.32f;
  float suspensionRest = 0.32f;      // m of spring under the wheel centre's rest position, unloaded
  float suspensionTravel = 0.2f;     // m of compression available
  float suspensionFrequency = 1.6f;  // Hz of the body bouncing on its springs
  float suspensionDamping = 0.4f;    // share of critical damping
  float antiRollFront = 0.5f;        // anti-roll bars, as a share of the springs' own stiffness
  float antiRollRear = 0.3f;
  Vec3 centerOfMass{0, 0.45f, 0};  // object frame
  // --- engine and gearbox ---
  float maxTorque = 150;  // N m
  float peakTorqueRpm = 4000;
  float maxRpm = 6500;
  float idleRpm = 850;
  std::vector<float> gearRatios{3.5f, 2.0f, 1.35f, 1.0f, 0.8f};
  float reverseRatio = 3.3f;
  float finalDrive = 3.9f;
  float shiftTime = 0.3f;
  std::string drive = "front";  // "front", "rear" or "all"
  // --- brakes, steering, tyres, air ---
  float brakeTorque = 4000;       // N m over all wheels at full pedal
  float brakeBias = 0.65f;        // front share
  float handbrakeTorque = 2500;   // N m over the rear wheels
  float maxSteerAngle = 35;       // degrees at walking pace
  float highSpeedSteerAngle = 6;  // degrees at 40 m/s and above
  float steerSpeed = 160;         // degrees per second the wheels turn
  float steerFadeSpeed = 12;      // m/s at which the lock is half-way from low- to high-speed
  float tyreGrip = 1.0f;          // friction coefficient of the tyres
  float dragArea = 0.7f;          // drag coefficient x frontal area, m^2
  float downforceArea = 0.0f;     // lift coefficient x area pressing the car down, m^2
  float topSpeedLimit = 0;        // km/h where a governor cuts the drive (buses, lorries); 0: none
  // --- damage ---
  float damageThreshold = 6;                 // impact speed (m/s) that starts to hurt
  float damagePerSpeed = 0.04f;              // damage per m/s above it
  std::vector<Ref<SceneObject>> bodyParts;   // meshes that darken and dent
  std::vector<Ref<SceneObject>> looseParts;  // parts that come loose (bumpers, doors)
  // --- sound ---
  Ref<audio::AudioSource> engineSound;  // looping; pitch follows the revs
  Ref<audio::AudioSource> skidSound;    // looping; volume follows the tyres' sliding
  float enginePitchMin = 0.55f;
  float enginePitchMax = 2.0f;

  // --- state ---
  float damage = 0;  // 0 intact .. 1 wrecked

  // --- what the dashboard, camera and tests read ---
  float speed() const { return speed_; }  // forward speed, m/s (negative backwards)
  float speedKmh() const { return speed_ * 3.6f; }
  float rpm() const { return drivetrain_.rpm(); }
  float maxEngineRpm() const { return maxRpm; }
  int gear() const { return drivetrain_.gear(); }
  const Drivetrain& drivetrain() const { return drivetrain_; }
  const HandlingPreset& handling() const { return preset_; }
  int wheelCount() const { return static_cast<int>(states_.size()); }
  const physics::WheelState& wheelState(int i) const { return states_.at(static_cast<std::size_t>(i)); }
  float steerAngle() const { return steer_; }  // radians, right positive
  const DriverInput& lastInput() const { return input_; }
  physics::Rigidbody* body() const { return body_.get(); }
  // The largest sliding speed of a tyre on the ground (m/s), for the skid sound.
  float tyreSlide() const;
  // Whether the physics drives this copy (false on copies owned by another peer).
  bool simulated() const;
  physics::VehicleHandle vehicleHandle() const { return vehicle_; }

  // Drives from code (an autopilot, a replay, a benchmark) instead of the keys and touch, whatever the
  // controllers' flags, until cleared.
  void setScriptedInput(const DriverInput& in) { scripted_ = in; }
  void clearScriptedInput() { scripted_.reset(); }

  // Restores the damage and puts the vehicle upright 0.5 m above where it is, at rest.
  void repair();
  // Applies a handling preset now (cars take the global one when created).
  void applyHandling(const HandlingPreset& preset);

  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onFrame() override;
  void onContact(const ContactInfo& contact) override;
  void onDisable() override;
  void onDestroy() override;

 protected:
  // The driver's wishes for this step; the controllers read keys and touch here.
  virtual DriverInput readInput() = 0;
  // After the wheels and engine have been set up for this step (bike balance, assists).
  virtual void afterDrive(float /*dt*/) {}
  // Damage above the threshold just happened (0..1 added).
  virtual void onImpact(float /*added*/, const ContactInfo& /*contact*/) {}
  // Extra tyre setting of a vehicle kind (a bike's narrower slip angles).
  virtual void adjustTyre(physics::TyreDesc& /*tyre*/, bool /*front*/) const {}
  // Whether the suspension rays point straight down rather than along the chassis (motorbikes).
  virtual bool verticalWheels() const { return false; }
  bool isFront(int wheel) const;
  bool isDriven(int wheel) const;
  physics::PhysicsWorld* world() const;
  float yawRate() const;
  // Slip of the whole body: the angle between its heading and its motion over the ground, radians.
  float bodySlipAngle() const;

  Ref<physics::Rigidbody> body_;
  physics::VehicleHandle vehicle_;
  physics::BodyHandle vehicleBody_;
  Drivetrain drivetrain_;
  HandlingPreset preset_;
  std::vector<physics::WheelState> states_;
  DriverInput input_;
  std::optional<DriverInput> scripted_;
  float speed_ = 0;
  float steer_ = 0;
  float steerOffset_ = 0;  // damage pulls the steering
  float assistedTraction_ = 0;
  float lastMotionHeading_ =
      0;  // radians, of the velocity over the ground  // traction control the vehicle kind always has (0..1)

 private:
  struct WheelSetup {
    Ref<SceneObject> object;
    Vec3 restCenter{0};  // where the template put it
    bool front = false;
  };
  struct PartState {
    Ref<SceneObject> object;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    std::vector<Color> colors;
  };
  void buildVehicle();
  void dropVehicle();
  physics::VehicleDesc describe() const;
  void driveStep(float dt);
  void applyAero();
  void applyAntiRoll();
  void updateWheelMeshes();
  void updateSounds();
  void showDamage(const ContactInfo* contact);
  void rememberParts();

  std::vector<WheelSetup> setup_;
  std::vector<PartState> parts_;
  std::vector<PartState> loose_;
  bool partsRemembered_ = false;
  float lastDamageShown_ = 0;
};

}  // namespace quelmo::packages
