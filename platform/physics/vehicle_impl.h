#pragma once

// Internal: the raycast vehicle behind a VehicleHandle. Only this folder includes it.

#include "platform/physics/raycast_vehicle.h"
#include "platform/physics/world_impl.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>
#include <vector>

namespace quelmo::physics {

class PhysicsWorld;

// Casts the wheel rays through the world's own query, which skips the chassis and trigger volumes.
class WheelRaycaster final : public btVehicleRaycaster {
 public:
  WheelRaycaster(PhysicsWorld& world, BodyHandle chassis) : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
  // The ground of each ray since the last clear(), in call order.
  std::vector<std::uint64_t> grounds;

 private:
  PhysicsWorld& world_;
  BodyHandle chassis_;
};

class VehicleAction final : public btRaycastVehicle {
 public:
  VehicleAction(PhysicsWorld& world, PhysicsWorld::Impl& impl, BodyHandle chassis, const VehicleDesc& desc,
                std::unique_ptr<WheelRaycaster> raycaster);

  void updateAction(btCollisionWorld* world, btScalar step) override;
  void updateFriction(btScalar step) override;

  // Wheel positions and axes from the object frame into the body frame (the centre of mass may move).
  void placeWheels(const BodyRecord& body);

  BodyHandle chassis;
  VehicleDesc desc;
  std::vector<WheelControl> controls;
  std::vector<WheelState> states;
  std::unique_ptr<WheelRaycaster> raycaster;

 private:
  PhysicsWorld::Impl& impl_;
  btTransform placedFor_;  // the frameLocal the wheels were placed for
  bool placed_ = false;
};

struct VehicleRecord {
  std::uint32_t generation = 1;
  bool alive = false;
  std::unique_ptr<VehicleAction> action;
};

}  // namespace quelmo::physics
