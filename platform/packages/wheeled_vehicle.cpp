/*
 * Turns the driver's input into wheel torques, steering angles and body forces once per physics
 * step, and shows the result once per frame. onCreate fills setup_ and the drivetrain from the
 * fields, and the first physics step with a body in the world builds the physics vehicle from
 * them. Each step copies the wheel states into states_ first; the drive, anti-roll, mesh and sound
 * code all read that copy. Hard contacts raise `damage`, which weakens the engine, pulls the
 * steering and changes the look of the parts until repair() undoes it.
 */
#include "platform/packages/wheeled_vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/net/network_view.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace quelmo::packages {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;
constexpr float kAirDensity = 1.2f;
constexpr float kGravity = 9.81f;
const Color kCharred{0.10f, 0.09f, 0.08f, 1.0f};

// Returns radians from limits in degrees. With 35 and 6 degrees and a fade of 12 m/s, the lock is
// 20.5 degrees at 12 m/s and 8.9 at 36 m/s. The floor of 0.5 keeps a zero fade from dividing by
// zero.
float steerLimit(float lowSpeedDeg, float highSpeedDeg, float speed, float fade) {
  // Full lock at walking pace, half-way at `fade`, close to the high-speed lock from about 3 x `fade`.
  float u = speed / std::max(0.5f, fade);
  return (highSpeedDeg + (lowSpeedDeg - highSpeedDeg) / (1.0f + u * u)) * kDeg;
}

}  // namespace

void WheeledVehicle::reflect(TypeBuilder<WheeledVehicle>& t) {
  t.field("wheels", &WheeledVehicle::wheels);
  t.field("frontWheelRadius", &WheeledVehicle::frontWheelRadius);
  t.field("rearWheelRadius", &WheeledVehicle::rearWheelRadius);
  t.field("suspensionRest", &WheeledVehicle::suspensionRest);
  t.field("suspensionTravel", &WheeledVehicle::suspensionTravel);
  t.field("suspensionFrequency", &WheeledVehicle::suspensionFrequency);
  t.field("suspensionDamping", &WheeledVehicle::suspensionDamping);
  t.field("antiRollFront", &WheeledVehicle::antiRollFront);
  t.field("antiRollRear", &WheeledVehicle::antiRollRear);
  t.field("centerOfMass", &WheeledVehicle::centerOfMass);
  t.field("maxTorque", &WheeledVehicle::maxTorque);
  t.field("peakTorqueRpm", &WheeledVehicle::peakTorqueRpm);
  t.field("maxRpm", &WheeledVehicle::maxRpm);
  t.field("idleRpm", &WheeledVehicle::idleRpm);
  t.field("gearRatios", &WheeledVehicle::gearRatios);
  t.field("reverseRatio", &WheeledVehicle::reverseRatio);
  t.field("finalDrive", &WheeledVehicle::finalDrive);
  t.field("shiftTime", &WheeledVehicle::shiftTime);
  t.field("drive", &WheeledVehicle::drive);
  t.field("brakeTorque", &WheeledVehicle::brakeTorque);
  t.field("brakeBias", &WheeledVehicle::brakeBias);
  t.field("handbrakeTorque", &WheeledVehicle::handbrakeTorque);
  t.field("maxSteerAngle", &WheeledVehicle::maxSteerAngle);
  t.field("highSpeedSteerAngle", &WheeledVehicle::highSpeedSteerAngle);
  t.field("steerSpeed", &WheeledVehicle::steerSpeed);
  t.field("steerFadeSpeed", &WheeledVehicle::steerFadeSpeed);
  t.field("tyreGrip", &WheeledVehicle::tyreGrip);
  t.field("dragArea", &WheeledVehicle::dragArea);
  t.field("downforceArea", &WheeledVehicle::downforceArea);
  t.field("topSpeedLimit", &WheeledVehicle::topSpeedLimit);
  t.field("damageThreshold", &WheeledVehicle::damageThreshold);
  t.field("damagePerSpeed", &WheeledVehicle::damagePerSpeed);
  t.field("bodyParts", &WheeledVehicle::bodyParts);
  t.field("looseParts", &WheeledVehicle::looseParts);
  t.field("engineSound", &WheeledVehicle::engineSound);
  t.field("skidSound", &WheeledVehicle::skidSound);
  t.field("enginePitchMin", &WheeledVehicle::enginePitchMin);
  t.field("enginePitchMax", &WheeledVehicle::enginePitchMax);
  t.field("damage", &WheeledVehicle::damage);
  t.op("Repair", &WheeledVehicle::repair);
}

WheeledVehicle::WheeledVehicle() = default;
WheeledVehicle::~WheeledVehicle() = default;

void WheeledVehicle::onCreate() {
  body_ = Ref<physics::Rigidbody>(object().getComponent<physics::Rigidbody>());
  if (!body_) log().error(object().name() + ": " + typeName() + " needs a Rigidbody on the same object");
  if (drive != "front" && drive != "rear" && drive != "all") {
    log().error(object().name() + ": " + typeName() + ".drive: \"" + drive +
                "\" is not front, rear or all; rear is used");
    drive = "rear";
  }
  // The drivetrain works on copies taken here, so writing these fields later does not reach it.
  drivetrain_.engine.maxTorque = maxTorque;
  drivetrain_.engine.peakTorqueRpm = peakTorqueRpm;
  drivetrain_.engine.maxRpm = maxRpm;
  drivetrain_.engine.idleRpm = idleRpm;
  drivetrain_.gearbox.ratios = gearRatios;
  drivetrain_.gearbox.reverseRatio = reverseRatio;
  drivetrain_.gearbox.finalDrive = finalDrive;
  drivetrain_.gearbox.shiftTime = shiftTime;
  drivetrain_.reset();
  setup_.clear();
  for (const Ref<SceneObject>& w : wheels) {
    WheelSetup s;
    s.object = w;
    if (SceneObject* o = w.get()) {
      s.restCenter = transform().inverseTransformPoint(o->transform().position());
      // Unscaled car frame: inverseTransformPoint divides by the car's scale, which content leaves at 1.
    } else {
      log().error(object().name() + ": " + typeName() + ".wheels holds an empty reference");
    }
    // A wheel at exactly z = 0 counts as rear. An empty reference still gets an entry, at the
    // origin and as rear, so indices keep matching `wheels`.
    s.front = s.restCenter.z > 0;
    setup_.push_back(s);
  }
}

void WheeledVehicle::onStart() {
  rememberParts();
}

void WheeledVehicle::onDisable() {
  dropVehicle();
}

void WheeledVehicle::onDestroy() {
  dropVehicle();
}

physics::PhysicsWorld* WheeledVehicle::world() const {
  auto& p = physics::physicsOf(engine());
  return p.hasWorld() ? &p.world() : nullptr;
}

// An object without a NetworkView, or with a view whose id is 0, counts as this peer's own.
bool WheeledVehicle::simulated() const {
  auto* view = object().getComponent<net::NetworkView>();
  return !view || view->id() == 0 || view->isMine();
}

bool WheeledVehicle::isFront(int wheel) const {
  return setup_.at(static_cast<std::size_t>(wheel)).front;
}

// For "rear" the comparison is with false, so the wheels that are not front are driven.
bool WheeledVehicle::isDriven(int wheel) const {
  if (drive == "all") return true;
  return isFront(wheel) == (drive == "front");
}

// Stiffness and damping are worked out per kilogram of car and split over the wheels; the mass
// enters only the force cap, five times the car's weight for each wheel.
physics::VehicleDesc WheeledVehicle::describe() const {
  physics::VehicleDesc d;
  const float n = static_cast<float>(std::max<std::size_t>(1, setup_.size()));
  const float omega = 2.0f * kPi * suspensionFrequency;
  // How far the springs give under the car's weight: at 1.6 Hz omega is about 10.05, so the sag is
  // about 0.097 m, whatever the mass.
  const float sag = kGravity / (omega * omega);
  const float mass = body_ ? body_->mass : 1000.0f;
  for (std::size_t i = 0; i < setup_.size(); ++i) {
    const WheelSetup& s = setup_[i];
    physics::WheelDesc w;
    w.radius = s.front ? frontWheelRadius : rearWheelRadius;
    w.restLength = std::max(0.05f, suspensionRest);
    // Kept under 95% of the rest length, so full compression still leaves some spring.
    w.travel = std::clamp(suspensionTravel, 0.02f, w.restLength * 0.95f);
    // The mount sits above the rest centre by the length of the loaded spring, so the wheel
    // settles where the template put it. With a rest length of 0.32 and a sag of 0.097 that is
    // 0.223 m. The sag is capped at 80% of the travel, so a soft spring keeps some compression in
    // hand.
    w.position = s.restCenter + Vec3(0, w.restLength - std::min(sag, w.travel * 0.8f), 0);
    w.stiffness = omega * omega / n;
    w.compressionDamping = 2.0f * suspensionDamping * omega / n;
    w.relaxationDamping = w.compressionDamping * 1.5f;
    w.maxSuspensionForce = mass * kGravity * 5.0f;
    w.inertia = 12.0f * w.radius * w.radius;
    w.forceHeight = preset_.forceHeight;
    w.vertical = verticalWheels();
    physics::TyreDesc& t = w.tyre;
    t.grip = tyreGrip * (s.front ? preset_.frontGrip : preset_.rearGrip);
    t.peakSlipAngle *= preset_.slipAngleScale;
    // A rear value above 0 wins over the shared slide grip on rear wheels. If the result is 0 or
    // less, the tyre description keeps its own slide grip and falloff.
    float slide =
        s.front ? preset_.slideGrip : (preset_.rearSlideGrip > 0 ? preset_.rearSlideGrip : preset_.slideGrip);
    if (slide > 0) {
      t.slideGrip = slide;
      t.falloff = 0.6f;
    }
    // Runs after the preset has been applied, so a vehicle kind adjusts the final tyre values.
    adjustTyre(t, s.front);
    d.wheels.push_back(w);
  }
  return d;
}

// On a live vehicle only the tyres are sent again; the preset's forceHeight goes in when
// buildVehicle makes the vehicle. The step code reads the remaining factors from preset_ directly,
// so they act from the next step.
void WheeledVehicle::applyHandling(const HandlingPreset& preset) {
  preset_ = preset;
  if (physics::PhysicsWorld* w = world(); w && w->alive(vehicle_)) {
    physics::VehicleDesc d = describe();
    for (std::size_t i = 0; i < d.wheels.size(); ++i)
      w->setTyre(vehicle_, static_cast<int>(i), d.wheels[i].tyre);
  }
}

// Called at the start of every physics step. It returns early while the vehicle is alive on the
// same body handle, and rebuilds when the handle has changed or the vehicle was dropped, as after
// onDisable.
void WheeledVehicle::buildVehicle() {
  physics::PhysicsWorld* w = world();
  if (!w || !body_ || !body_->inWorld() || setup_.empty()) return;
  if (w->alive(vehicle_) && vehicleBody_ == body_->handle()) return;
  dropVehicle();
  body_->setCenterOfMass(centerOfMass);
  vehicleBody_ = body_->handle();
  vehicle_ = w->createVehicle(vehicleBody_, describe());
  // wheelCount() is the size of this list, so it is 0 until the first build, and loops over the
  // wheels do nothing before then.
  states_.assign(setup_.size(), physics::WheelState{});
}

// Also runs when no vehicle exists, such as before the first build or in onDestroy after
// onDisable, so destroyVehicle has to accept an empty handle. states_ is kept, which leaves the
// wheel meshes in their last pose.
void WheeledVehicle::dropVehicle() {
  if (physics::PhysicsWorld* w = world()) w->destroyVehicle(vehicle_);
  vehicle_ = {};
}

float WheeledVehicle::yawRate() const {
  if (!body_) return 0;
  return dot(body_->angularVelocity(), transform().up());
}

// Positive when the car moves to the right of its nose: 10 m/s forward with 3 m/s to the right
// gives about 0.29 rad. Forward speed enters without its sign, so reversing straight gives 0
// rather than half a turn. Below 2 m/s the angle would jump about, so it reads 0.
float WheeledVehicle::bodySlipAngle() const {
  if (!body_) return 0;
  Vec3 v = body_->velocity();
  float fwd = dot(v, transform().forward());
  float side = dot(v, transform().right());
  if (std::abs(fwd) < 2.0f) return 0;
  return std::atan2(side, std::abs(fwd));
}

float WheeledVehicle::tyreSlide() const {
  float s = 0;
  for (const auto& w : states_)
    if (w.contact) s = std::max(s, w.slideSpeed);
  return s;
}

void WheeledVehicle::onPhysicsStep() {
  buildVehicle();
  physics::PhysicsWorld* w = world();
  if (!w || !w->alive(vehicle_)) return;
  const float dt = engine().fixedDeltaTime();
  // Copied before the ownership check, so another peer's copy still has wheel states for its
  // meshes and skid sound.
  for (int i = 0; i < wheelCount(); ++i) states_[static_cast<std::size_t>(i)] = w->wheelState(vehicle_, i);
  speed_ = dot(body_->velocity(), transform().forward());
  if (!simulated()) {
    input_ = {};
    // Cleared each step, so no torque or brake set earlier stays on after the object passes to
    // another peer.
    for (int i = 0; i < wheelCount(); ++i) w->setWheelControl(vehicle_, i, {});
    return;
  }
  // Scripted input replaces readInput() completely; the two are not mixed.
  input_ = scripted_ ? *scripted_ : readInput();
  driveStep(dt);
  applyAero();
  applyAntiRoll();
  afterDrive(dt);
}

// Goes from steering to pedals, drivetrain, wheel controls and then the assists that push the
// body. Later parts use steer_, slip and accel from the earlier ones, so the order matters.
void WheeledVehicle::driveStep(float dt) {
  physics::PhysicsWorld& w = *world();
  // A wrecked car keeps 40% of its power; at damage 0.5 it has 70%.
  const float performance = 1.0f - 0.6f * std::clamp(damage, 0.0f, 1.0f);

  // Steering: the lock shrinks with speed; the assists steer into a slide.
  float limit = steerLimit(maxSteerAngle * preset_.steerScale,
                           highSpeedSteerAngle * preset_.steerScale * preset_.highSpeedSteerScale,
                           std::abs(speed_), steerFadeSpeed);
  // The damage offset is added after the speed-dependent lock, so the car pulls to one side even
  // with the steering centred.
  float target = std::clamp(input_.steer, -1.0f, 1.0f) * limit + steerOffset_;
  float slip = bodySlipAngle();
  float assist = std::max(preset_.steeringAssist, preset_.driftAssist * 0.7f);
  // Slip and steering are both positive to the right, so adding slip turns the front wheels
  // towards the actual motion. Full steering input halves the help.
  if (assist > 0 && speed_ > 3) target += assist * slip * (1.0f - 0.5f * std::abs(input_.steer));
  // The assist may go past the speed-dependent lock, but not past 1.2 times the low-speed lock: 42
  // degrees for 35.
  target = std::clamp(target, -maxSteerAngle * preset_.steerScale * kDeg * 1.2f,
                      maxSteerAngle * preset_.steerScale * kDeg * 1.2f);
  steer_ = moveTowards(steer_, target, steerSpeed * preset_.steerSpeedScale * kDeg * dt);

  // Pedals: at a standstill the brake pedal selects reverse, and while reversing the pedals swap.
  const bool reversing = drivetrain_.gear() < 0;
  float accel = reversing ? input_.brake : input_.throttle;
  float pedalBrake = reversing ? input_.throttle : input_.brake;
  // The current gear decides what the pedals mean, so they swap only once the drivetrain has
  // changed direction. Rolling forward at 5 m/s, the brake pedal brakes; below 0.5 m/s it asks for
  // reverse. In reverse, the throttle brakes until the car is slower than 0.5 m/s backwards.
  bool wantReverse = reversing;
  if (!reversing && input_.brake > 0.1f && input_.throttle < 0.1f && speed_ < 0.5f) wantReverse = true;
  if (reversing && input_.throttle > 0.1f && speed_ > -0.5f) wantReverse = false;

  int driven = 0;
  float spin = 0;
  float maxSlip = 0;
  for (int i = 0; i < wheelCount(); ++i) {
    if (!isDriven(i)) continue;
    ++driven;
    spin += states_[static_cast<std::size_t>(i)].spin;
    maxSlip = std::max(maxSlip, std::abs(states_[static_cast<std::size_t>(i)].slipRatio));
  }
  DrivetrainInput in;
  // A governor closes the throttle over the last 3 km/h below the limit.
  if (topSpeedLimit > 0) accel *= std::clamp((topSpeedLimit - std::abs(speed_) * 3.6f) / 3.0f, 0.0f, 1.0f);
  in.throttle = accel;
  // The mean spin of the driven wheels, or 0 if there are none, which avoids a division by zero.
  in.wheelSpin = driven ? spin / driven : 0;
  float drivenRadius = drive == "front" ? frontWheelRadius : rearWheelRadius;
  // The spin the driven wheels would have if they rolled without slipping: 10 m/s on a 0.32 m
  // wheel gives 31.25 rad/s. With all wheels driven the rear radius is used.
  in.roadSpin = speed_ / std::max(0.05f, drivenRadius);
  in.speed = speed_;
  in.wantReverse = wantReverse;
  in.powerScale = preset_.powerScale * performance;
  float torque = drivetrain_.step(in, dt);
  const float traction = std::max(preset_.tractionControl, assistedTraction_);
  if (traction > 0 && maxSlip > 0.15f) {
    // The cut grows from a slip of 0.15 to its full size at 0.40. With traction at 1, a slip of
    // 0.25 leaves 60% of the torque; with traction at 0.5, at least half remains.
    torque *= 1.0f - traction * std::min(1.0f, (maxSlip - 0.15f) * 4.0f);
  }

  int fronts = 0, rears = 0;
  for (int i = 0; i < wheelCount(); ++i) (isFront(i) ? fronts : rears)++;
  // The total for the whole car, split by brakeBias below. With 4000 N m, a bias of 0.65, a brake
  // scale of 1 and two wheels per axle, full pedal gives 1300 N m on each front wheel and 700 on
  // each rear one.
  const float brake = std::clamp(pedalBrake, 0.0f, 1.0f) * brakeTorque * preset_.brakeScale;
  for (int i = 0; i < wheelCount(); ++i) {
    const auto& s = states_[static_cast<std::size_t>(i)];
    const bool front = isFront(i);
    physics::WheelControl c;
    c.steering = front ? steer_ : 0.0f;
    if (isDriven(i)) {
      float share = 1.0f / driven;
      // All-wheel drive sends 40% to the front and 60% to the rear, so 0.2 and 0.3 per wheel on
      // four wheels. If all wheels are on one axle, the even split stays and no torque is lost.
      if (drive == "all" && fronts && rears) share = (front ? 0.4f / fronts : 0.6f / rears);
      c.driveTorque = torque * share;
    }
    c.brakeTorque =
        brake * (front ? brakeBias / std::max(1, fronts) : (1.0f - brakeBias) / std::max(1, rears));
    // The car's anti-lock brakes hold each wheel's brake at what its tyre can take, and ease off a
    // wheel that starts to lock.
    if (preset_.abs && c.brakeTorque > 0 && s.contact && std::abs(speed_) > 2.0f) {
      float radius = front ? frontWheelRadius : rearWheelRadius;
      float grip = tyreGrip * (front ? preset_.frontGrip : preset_.rearGrip);
      // slipRatio is negative while a wheel turns slower than the road. Up to 0.07 of lag nothing
      // is eased, at 0.12 the brake is at 70%, and from about 0.19 it stays at 30%.
      float ease = std::clamp(1.0f - 6.0f * (-s.slipRatio - 0.07f), 0.3f, 1.0f);
      c.brakeTorque = std::min(c.brakeTorque, radius * grip * s.load * ease);
    }
    // Added after the anti-lock limit, so the handbrake can lock the rear wheels. Their drive is
    // cut so that the engine does not work against it.
    if (input_.handbrake && !front) {
      c.brakeTorque += handbrakeTorque / std::max(1, rears);
      c.driveTorque = 0;
    }
    w.setWheelControl(vehicle_, i, c);
  }

  // Stability control: damps a yaw that runs ahead of what the steering asks for.
  float wheelbase = 2.6f;
  if (preset_.stabilityControl > 0 && std::abs(speed_) > 4) {
    // The yaw rate of a car following its front wheels without sliding: at 10 m/s with 0.1 rad of
    // steering, about 0.39 rad/s.
    float expected = speed_ * std::tan(steer_) / wheelbase;
    float excess = yawRate() - expected;
    if (std::abs(slip) > 0.05f || std::abs(excess) > 0.1f) {
      body_->addTorque(transform().up() * (-preset_.stabilityControl * 5.0f * excess),
                       physics::ForceMode::Acceleration);
    }
  }
  // Drift assist: while steering and throttle hold, the slide angle is held where the steering puts it,
  // and the nose is kept from swinging faster than the motion turns.
  Vec3 flat = projectOnPlane(body_->velocity(), kVecUp);
  float motion = std::atan2(flat.x, flat.z);
  // The remainder wraps the difference into half a turn either way: from 3.1 to -3.1 rad is a turn
  // of 0.083, not -6.2. The heading is stored even while the assist is idle, so the assist does
  // not start with a false jump.
  float motionTurn = std::remainder(motion - lastMotionHeading_, 6.2831853f) / dt;
  lastMotionHeading_ = motion;
  if (preset_.driftAssist > 0 && std::abs(slip) > 0.12f && speed_ > 6 && accel > 0.3f) {
    // The held slide is 0.35 rad without steering and 0.70 at full lock, on the side the car
    // already slides to. At a slip of 0.5 without steering, the error is -0.15 and the first term
    // of alpha is +1.5, which yaws right and reduces the slip.
    float want = std::copysign(0.35f + 0.35f * std::abs(input_.steer), slip);
    if (input_.steer * slip > 0) want *= 0.5f;  // steering into the motion straightens out
    float err = want - slip;
    // Yawing right turns the nose past the motion and makes the slip more negative.
    float alpha = -10.0f * err - 2.5f * (yawRate() - motionTurn);
    body_->addTorque(transform().up() * (preset_.driftAssist * alpha), physics::ForceMode::Acceleration);
  }
  // accel has been through the governor, so boost also stops at the speed limit.
  if (preset_.boost > 0 && input_.boost && accel > 0) {
    body_->addForce(transform().forward() * (preset_.boost * (reversing ? -1.0f : 1.0f)),
                    physics::ForceMode::Acceleration);
  }
}

void WheeledVehicle::applyAero() {
  Vec3 v = body_->velocity();
  float s = magnitude(v);
  // Returning here also keeps the division by s below away from zero.
  if (s < 0.5f) return;
  float q = 0.5f * kAirDensity * s * s;
  body_->addForce(-v / s * (q * dragArea));
  // A preset scale other than 1 works even on a car with no downforce area: scale 2 adds 0.12 m^2,
  // about 65 N at 30 m/s. A scale below 1 can make the sum negative, and then no force is applied.
  float down = downforceArea * preset_.downforceScale + 0.12f * (preset_.downforceScale - 1.0f);
  if (down > 0) body_->addForce(-transform().up() * (q * down));
}

// Links each pair of wheels on the same axle; a single wheel has no partner and gets nothing. The
// more compressed side is pushed up and the other down, against the roll. For a 1000 kg car on
// four 1.6 Hz springs with a share of 0.5, 2 cm of difference gives about 250 N.
void WheeledVehicle::applyAntiRoll() {
  const float n = static_cast<float>(std::max(1, wheelCount()));
  const float omega = 2.0f * kPi * suspensionFrequency;
  const float wheelRate = body_->mass * omega * omega / n;  // N/m of one spring
  for (int i = 0; i < wheelCount(); ++i) {
    for (int j = i + 1; j < wheelCount(); ++j) {
      if (isFront(i) != isFront(j)) continue;
      const auto& a = states_[static_cast<std::size_t>(i)];
      const auto& b = states_[static_cast<std::size_t>(j)];
      if (!a.contact && !b.contact) continue;
      float share = (isFront(i) ? antiRollFront : antiRollRear) * preset_.antiRollScale;
      if (share <= 0) continue;
      float f = share * wheelRate * (b.suspensionLength - a.suspensionLength);
      Vec3 up = transform().up();
      // A wheel in the air gets no force, so with one side lifted only the other end of the bar
      // acts.
      if (a.contact)
        body_->addForceAtPosition(up * f,
                                  transform().transformPoint(setup_[static_cast<std::size_t>(i)].restCenter));
      if (b.contact)
        body_->addForceAtPosition(-up * f,
                                  transform().transformPoint(setup_[static_cast<std::size_t>(j)].restCenter));
    }
  }
}

void WheeledVehicle::onFrame() {
  updateWheelMeshes();
  updateSounds();
  // Catches damage that changed without a contact, such as a write to the field. showDamage
  // records the value shown, so this runs once per change.
  if (damage != lastDamageShown_) showDamage(nullptr);
}

void WheeledVehicle::updateWheelMeshes() {
  for (std::size_t i = 0; i < setup_.size() && i < states_.size(); ++i) {
    SceneObject* o = setup_[i].object.get();
    if (!o) continue;
    const auto& s = states_[i];
    Vec3 center = setup_[i].restCenter;
    // Until a wheel has a suspension length, the mesh stays at its rest place.
    if (s.suspensionLength > 0) center = s.center;
    Quat spin = angleAxis(s.rotation / kDeg, kVecRight);
    Quat turn = setup_[i].front ? angleAxis(steer_ / kDeg, kVecUp) : kQuatIdentity;
    // The spin is applied first, about the wheel's own axle, and the steering then turns the
    // spinning wheel. In the other order the axle would not follow the steering.
    o->transform().setPositionAndRotation(transform().transformPoint(center),
                                          transform().rotation() * turn * spin);
  }
}

void WheeledVehicle::updateSounds() {
  if (audio::AudioSource* e = engineSound.get()) {
    // The floor of 1 avoids a division by zero when maxRpm and idleRpm are equal.
    float u = std::clamp((rpm() - idleRpm) / std::max(1.0f, maxRpm - idleRpm), 0.0f, 1.0f);
    e->setPitch(enginePitchMin + (enginePitchMax - enginePitchMin) * u);
    // Idling without load gives 0.35, full load 1.0, and top revs without load 0.675.
    e->setVolume(0.35f + 0.65f * std::max(drivetrain_.load(), u * 0.5f));
  }
  if (audio::AudioSource* s = skidSound.get()) {
    float slide = tyreSlide();
    // Silent up to 1.5 m/s of sliding, full volume from 7.5 m/s.
    float v = std::clamp((slide - 1.5f) / 6.0f, 0.0f, 1.0f);
    s->setVolume(v);
    s->setPitch(0.8f + 0.4f * std::clamp(slide / 15.0f, 0.0f, 1.0f));
  }
}

// ---------------------------------------------------------------- damage

void WheeledVehicle::rememberParts() {
  // The intact poses and colours are taken once, before the first dent. showDamage calls this too,
  // so the order of onStart and the first contact does not matter.
  if (partsRemembered_) return;
  auto take = [](const std::vector<Ref<SceneObject>>& list, std::vector<PartState>& out) {
    for (const Ref<SceneObject>& r : list) {
      SceneObject* o = r.get();
      if (!o) continue;
      PartState p;
      p.object = r;
      p.position = o->transform().localPosition();
      p.rotation = o->transform().localRotation();
      if (auto* m = o->getComponent<MeshRenderer>())
        for (const auto& mat : m->materials) p.colors.push_back(mat.color);
      out.push_back(std::move(p));
    }
  };
  take(bodyParts, parts_);
  take(looseParts, loose_);
  partsRemembered_ = true;
}

void WheeledVehicle::onContact(const ContactInfo& contact) {
  if (contact.points.empty() || !simulated()) return;
  // Only the speed along the contact normal counts, so scraping along a wall hurts far less than
  // hitting it head-on.
  float impact = std::abs(dot(contact.relativeVelocity, contact.points[0].normal));
  if (impact <= damageThreshold) return;
  // With the default values an 11 m/s hit adds (11 - 6) x 0.04 = 0.2. The cap keeps the total from
  // passing 1.
  float added = std::min(1.0f - damage, (impact - damageThreshold) * damagePerSpeed);
  if (added <= 0) return;
  damage += added;
  showDamage(&contact);
  // Damage pulls the steering a little to one side.
  steerOffset_ = std::clamp(steerOffset_ + (engine().randomValue() - 0.5f) * added * 0.06f, -0.05f, 0.05f);
  onImpact(added, contact);
}

// With a contact it adds a new dent; with null it only brings the looks in line with `damage`.
void WheeledVehicle::showDamage(const ContactInfo* contact) {
  rememberParts();
  const float d = std::clamp(damage, 0.0f, 1.0f);
  lastDamageShown_ = damage;
  // Dent the part nearest the blow.
  if (contact && !parts_.empty()) {
    Vec3 at = contact->points[0].point;
    PartState* nearest = nullptr;
    float best = 1e30f;
    for (auto& p : parts_) {
      if (SceneObject* o = p.object.get()) {
        float dd = distance(o->transform().position(), at);
        if (dd < best) best = dd, nearest = &p;
      }
    }
    if (SceneObject* o = nearest ? nearest->object.get() : nullptr) {
      Vec3 inward = contact->points[0].normal;  // points into this car
      SceneObject* parent = o->parent();
      // Local positions are in the parent's frame, so the world normal is turned into that frame
      // first.
      Vec3 local = parent ? parent->transform().inverseTransformDirection(inward) : inward;
      Vec3 moved = o->transform().localPosition() + local * 0.04f;
      // Each blow moves the part 4 cm, and a move that would end 18 cm or more from the intact
      // place is skipped. Four blows in one direction reach 16 cm; the fifth only tilts the part.
      if (distance(moved, nearest->position) < 0.18f) o->transform().setLocalPosition(moved);
      float tilt = (engine().randomValue() - 0.5f) * 6.0f;
      o->transform().setLocalRotation(o->transform().localRotation() * angleAxis(tilt, kVecForward));
    }
  }
  for (auto& p : parts_) {
    SceneObject* o = p.object.get();
    if (!o) continue;
    // Dents are undone only at zero damage; lowering it partway lightens the paint but leaves the
    // dents.
    if (d == 0) o->transform().setLocalPositionAndRotation(p.position, p.rotation);
    if (auto* m = o->getComponent<MeshRenderer>()) {
      for (std::size_t i = 0; i < p.colors.size() && i < m->materials.size(); ++i) {
        // Blended from the remembered colour, not the current one, so repeated calls do not darken
        // the part further.
        m->materials[i].color = lerp(p.colors[i], kCharred, d * 0.7f);
        m->materials[i].color.a = p.colors[i].a;
      }
    }
  }
  // Loose parts hang lower and askew the worse it gets.
  for (std::size_t k = 0; k < loose_.size(); ++k) {
    auto& p = loose_[k];
    SceneObject* o = p.object.get();
    if (!o) continue;
    // Starts at damage 0.2 and is complete at 0.8. At 0.5 a part hangs 6 cm lower, tilted 11 and 5
    // degrees. Working from the remembered pose lets it return exactly when the damage is gone.
    float hang = std::clamp((d - 0.2f) / 0.6f, 0.0f, 1.0f);
    float side = (k % 2) ? 1.0f : -1.0f;
    o->transform().setLocalPositionAndRotation(
        p.position + Vec3(0, -0.12f * hang, 0),
        p.rotation * angleAxis(side * 22.0f * hang, kVecForward) * angleAxis(10.0f * hang, kVecRight));
  }
}

void WheeledVehicle::repair() {
  damage = 0;
  steerOffset_ = 0;
  showDamage(nullptr);
  Vec3 fwd = projectOnPlane(transform().forward(), kVecUp);
  // With the nose straight up or down, the flattened forward direction vanishes; the car's up axis
  // is then level and gives a usable heading.
  if (sqrMagnitude(fwd) < 1e-4f) fwd = projectOnPlane(transform().up(), kVecUp);
  if (sqrMagnitude(fwd) < 1e-4f) fwd = kVecForward;
  transform().setPositionAndRotation(transform().position() + Vec3(0, 0.5f, 0), lookRotation(fwd, kVecUp));
  if (body_) {
    body_->setVelocity(kVecZero);
    body_->setAngularVelocity(kVecZero);
  }
  // Wheel spin, gear and steering are cleared along with the motion, so nothing from before the
  // repair drives the car as it lands.
  if (physics::PhysicsWorld* w = world()) w->resetWheels(vehicle_);
  drivetrain_.reset();
  steer_ = 0;
}

}  // namespace quelmo::packages
