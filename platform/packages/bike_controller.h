#pragma once

// The motorbike: a two-wheeled WheeledVehicle (front wheel first) whose rider keeps it up. While it
// rides, an assisted balance leans it into turns by the lean a real bike would need at that speed and
// steering (so a keyboard rider never falls over) and holds it upright when slow; Left Shift with the
// throttle lifts the front wheel (a wheelie). A hard blow, or a lean past `maxLean` + 25 degrees, knocks
// it over: the balance lets go, and `getUpDelay` seconds after it has come to rest it is stood up again.
//   activeControl  only the active bike reads input (the shared world sets it on the owner's copy);
//   key E on the active bike (not while the chat is open) sends SpawnThirdPerson to "DVMCanvas Vantro".

#include "platform/packages/wheeled_vehicle.h"

namespace quelmo::packages {

class BikeController : public WheeledVehicle {
 public:
  static constexpr const char* kTypeName = "BikeController";
  static void reflect(TypeBuilder<BikeController>& t);
  BikeController();

  // --- fields ---
  bool activeControl = false;
  float maxLean = 45;           // degrees
  float balanceStiffness = 60;  // rad/s^2 of roll per radian of lean error
  float balanceDamping = 12;    // per second
  float wheelieAngle = 28;      // degrees of a held wheelie
  float fallImpact = 7;         // m/s of impact that throws the rider off
  float getUpDelay = 3;         // s lying still before it stands up again
  bool fallen = false;

  float lean() const;   // radians, right positive
  float pitch() const;  // radians, nose up positive
  float targetLean() const { return targetLean_; }
  void SetActiveControl(bool on) { activeControl = on; }
  // Knocks the bike over (what a crash does).
  void fall();

  void onFrame() override;

 protected:
  DriverInput readInput() override;
  void afterDrive(float dt) override;
  void onImpact(float added, const ContactInfo& contact) override;
  void adjustTyre(physics::TyreDesc& tyre, bool front) const override;

 private:
  float targetLean_ = 0;
  float restTime_ = 0;
};

}  // namespace quelmo::packages
