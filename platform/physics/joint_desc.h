#pragma once

// Joints between two bodies of a PhysicsWorld (see PhysicsWorld::createJoint).
//
// A joint ties a frame fixed in body A to a frame fixed in body B: the origins stay together, and the
// frames may turn against each other only within the joint's limits. Frames are given in each body's
// object frame (the pose the world reports for the body), unscaled. The joint's axis is the frame's x axis:
// the twist axis of a cone-twist joint, the turning axis of a hinge.

#include "platform/physics/physics_types.h"

#include <cstdint>

namespace quelmo::physics {

struct JointHandle {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t index = kNone;
  std::uint32_t generation = 0;
  bool isNone() const { return index == kNone; }
  friend bool operator==(JointHandle, JointHandle) = default;
};

enum class JointType : std::uint8_t {
  ConeTwist,  // a shoulder or hip: B's axis stays in a cone about A's and twists about itself within limits
  Hinge,      // an elbow or knee: turns about the axis only, between two angles
};

struct JointDesc {
  JointType type = JointType::ConeTwist;
  BodyHandle bodyA, bodyB;  // two different live bodies
  Pose frameA;              // in A's object frame
  Pose frameB;              // in B's object frame
  // Cone-twist, degrees, each 0..180: half-angles of the cone about the frame's y and z axes, and the
  // twist either way about its x axis.
  float swingSpan1 = 45.0f;
  float swingSpan2 = 45.0f;
  float twistSpan = 20.0f;
  // Hinge, degrees: B's turn about the axis relative to A, measured from where the frames coincide
  // (lower <= upper, each within -180..180).
  float lowerLimit = -90.0f;
  float upperLimit = 90.0f;
  bool collideConnected = false;  // whether the two bodies still collide with each other
};

}  // namespace quelmo::physics
