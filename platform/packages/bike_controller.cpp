/*
 * Rides a two-wheeled vehicle by applying torques to its rigid body. In each afterDrive the yaw is
 * pushed towards what the steering asks for, the lean towards what that yaw needs, and the pitch
 * towards a wheelie or back down. A fall, from an impact or from too much lean, sets `fallen`;
 * that switches off both the rider's input and these torques until the rest timer in afterDrive
 * runs out.
 */
#include "platform/packages/bike_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/type_registry.h"
#include "platform/input/input.h"
#include "platform/packages/car_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/gui.h"

namespace quelmo::packages {

namespace {
constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
}

void BikeController::reflect(TypeBuilder<BikeController>& t) {
  t.inherit<WheeledVehicle>();
  t.field("activeControl", &BikeController::activeControl);
  t.field("maxLean", &BikeController::maxLean);
  t.field("balanceStiffness", &BikeController::balanceStiffness);
  t.field("balanceDamping", &BikeController::balanceDamping);
  t.field("wheelieAngle", &BikeController::wheelieAngle);
  t.field("fallImpact", &BikeController::fallImpact);
  t.field("getUpDelay", &BikeController::getUpDelay);
  t.field("fallen", &BikeController::fallen);
  t.op("SetActiveControl", &BikeController::SetActiveControl);
  t.op("Fall", &BikeController::fall);
}

BikeController::BikeController() {
  drive = "rear";
  // An anti-roll bar couples the left and right wheels of one axle, and a bike has no such pair.
  antiRollFront = antiRollRear = 0;
  maxSteerAngle = 30;
  highSpeedSteerAngle = 1.5f;
  steerFadeSpeed = 5;
  brakeBias = 0.6f;
  dragArea = 0.45f;
  centerOfMass = Vec3(0, 0.55f, 0);
  assistedTraction_ = 0.8f;  // a keyboard rider cannot feather the throttle
}

float BikeController::lean() const {
  // Leaning right points the right vector downwards, so the sign is flipped to make right
  // positive. The clamp stops a rounding error just past 1 from turning asin into NaN.
  return -std::asin(std::clamp(dot(transform().right(), kVecUp), -1.0f, 1.0f));
}

float BikeController::pitch() const {
  return std::asin(std::clamp(dot(transform().forward(), kVecUp), -1.0f, 1.0f));
}

void BikeController::adjustTyre(physics::TyreDesc& tyre, bool) const {
  // Round-profile tyres: gentler peaks, and they keep gripping when sliding a little.
  tyre.slideGrip = std::max(tyre.slideGrip, 0.85f);
}

DriverInput BikeController::readInput() {
  if (!activeControl || fallen) {
    DriverInput parked;
    parked.brake = 0;
    parked.handbrake = true;
    return parked;
  }
  return readDriverAxes(engine());
}

void BikeController::fall() {
  // Further blows while lying down must not restart the rest timer or add another push.
  if (fallen) return;
  fallen = true;
  restTime_ = 0;
  if (body_) {
    // The rider's weight goes to one side.
    float side = lean() >= 0 ? 1.0f : -1.0f;
    // A negative torque along forward increases the lean, the same convention as the balance
    // below. VelocityChange makes the push 2.5 rad/s at once, whatever the bike's mass.
    body_->addTorque(transform().forward() * (-side * 2.5f), physics::ForceMode::VelocityChange);
  }
}

void BikeController::onImpact(float, const ContactInfo& contact) {
  if (contact.points.empty()) return;
  // Only the speed along the contact normal counts, so scraping along a wall is milder than
  // hitting it head on.
  float impact = std::abs(dot(contact.relativeVelocity, contact.points[0].normal));
  if (impact > fallImpact) fall();
}

void BikeController::afterDrive(float dt) {
  if (!body_) return;
  const Vec3 fwd = transform().forward();
  const Vec3 right = transform().right();
  const Vec3 w = body_->angularVelocity();
  const float l = lean();
  // With the default maxLean the limit is 45 + 25 = 70 degrees, well beyond the lean the balance
  // aims for.
  if (!fallen && std::abs(l) > (maxLean + 25.0f) * kRadiansPerDegree) fall();
  if (fallen) {
    bool still = magnitude(body_->velocity()) < 0.8f;
    // Moving again sets the timer back to zero, so the delay counts one unbroken rest.
    restTime_ = still ? restTime_ + dt : 0;
    if (restTime_ >= getUpDelay) {
      fallen = false;
      // repair() is called to stand the bike up; the damage is saved around it so that getting up
      // does not mend the bike.
      float keep = damage;
      repair();
      damage = keep;
    }
    return;
  }
  // The rider steers the turn: the bike yaws at the rate its steering asks for (a bicycle's
  // v tan(steer) / wheelbase) and leans by what that turn needs to balance, tan(lean) = v w / g.
  const float wheelbase = 1.45f;
  const float v = std::abs(speed_);
  const float yaw = dot(w, kVecUp);
  const float wantYaw = speed_ * std::tan(steer_) / wheelbase;
  body_->addTorque(kVecUp * (6.0f * (wantYaw - yaw)), physics::ForceMode::Acceleration);
  // Averaging the actual and the wanted yaw starts the lean as soon as the bars turn. At 10 m/s
  // and 0.5 rad/s this gives atan(5 / 9.81), about 27 degrees.
  float want = std::atan(v * (0.5f * (yaw + wantYaw)) / 9.81f);
  // Fades to upright near standstill: at 1 m/s half the lean is left.
  if (v < 2.0f) want *= v / 2.0f;
  targetLean_ = std::clamp(want, -maxLean * kRadiansPerDegree, maxLean * kRadiansPerDegree);
  float leanRate = -dot(w, fwd);
  // A damped spring: with the defaults, 0.1 rad short of the target gives 6 rad/s^2, less 12 times
  // the present lean rate.
  float alpha = balanceStiffness * (targetLean_ - l) - balanceDamping * leanRate;
  body_->addTorque(fwd * (-alpha), physics::ForceMode::Acceleration);

  // Wheelie: Left Shift with the throttle, at moderate speed, lifts the front and holds it.
  float p = pitch();
  float pitchRate = -dot(w, right);
  bool wheelie = input_.boost && input_.throttle > 0.5f && v > 1.0f && v < 30.0f;
  float wantPitch = wheelie ? wheelieAngle * kRadiansPerDegree : 0.0f;
  if (wheelie || p > 0.05f) {
    float a = 25.0f * (wantPitch - p) - 6.0f * pitchRate;
    // Outside a wheelie the torque may only press the nose down, never lift it: at 0.2 rad and no
    // pitch rate, -5 becomes -2.5.
    if (!wheelie) a = std::min(a, 0.0f) * 0.5f;  // let it come down gently
    body_->addTorque(right * (-a), physics::ForceMode::Acceleration);
  }
}

void BikeController::onFrame() {
  WheeledVehicle::onFrame();
  // Only the message is sent; activeControl stays as it was.
  if (activeControl && simulated() && !ui::Gui::chatOpen() && inputOf(engine()).getKeyDown("E")) {
    if (SceneObject* manager = find("DVMCanvas Vantro")) {
      manager->sendMessage("SpawnThirdPerson", {}, Receiver::NotRequired);
    }
  }
}

}  // namespace quelmo::packages
