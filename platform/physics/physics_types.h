#pragma once

// Value types shared by the physics world's interface: handles, poses, layers, modes.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quelmo::physics {

// Handles are an index and a generation into the world's tables. A handle whose target was destroyed
// reads as dead (PhysicsWorld::alive is false); every call on a dead handle is dropped and getters return
// a default value. Handles are plain values: copy and store them freely, they never dangle.
struct BodyHandle {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t index = kNone;
  std::uint32_t generation = 0;
  bool isNone() const { return index == kNone; }
  friend bool operator==(BodyHandle, BodyHandle) = default;
};

struct ColliderHandle {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t index = kNone;
  std::uint32_t generation = 0;
  bool isNone() const { return index == kNone; }
  friend bool operator==(ColliderHandle, ColliderHandle) = default;
};

// Position and orientation of an object frame in world units. The rotation is a unit quaternion.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Collision filter bits. Two objects collide when each one's layer is in the other's mask; queries test
// an object's layer against the query's mask. Which kinds of objects pair at all (static, dynamic,
// kinematic, trigger) is decided by the world, independently of these bits.
using LayerMask = std::uint32_t;
inline constexpr LayerMask kDefaultLayer = 1u;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

enum class BodyType : std::uint8_t {
  Static,     // never moves by simulation; may be moved by setPose (queries see the move at once)
  Dynamic,    // simulated: gravity, forces, contacts
  Kinematic,  // moved only by setPose; its velocity is derived from the pose change over a step, so it
              // pushes dynamic bodies, and nothing pushes it
};

// How addForce/addTorque interpret their vector. All four accumulate and act in the next step.
//   Force          mass-dependent, over the step:  dv = F / m * dt       (dw = I^-1 * T * dt)
//   Acceleration   mass-independent, over the step: dv = a * dt          (dw = alpha * dt)
//   Impulse        mass-dependent, at once:         dv = J / m           (dw = I^-1 * L)
//   VelocityChange mass-independent, at once:       dv = v               (dw = w)
enum class ForceMode : std::uint8_t { Force, Acceleration, Impulse, VelocityChange };

// Axes of a force or torque vector: world axes, or the body's own (object frame) axes.
enum class Space : std::uint8_t { World, Local };

// Per-axis locks in world axes. A locked axis gets no velocity from gravity, forces or contacts, and
// setting a lock zeroes the locked part of the current velocity.
struct MotionLocks {
  bool positionX = false;
  bool positionY = false;
  bool positionZ = false;
  bool rotationX = false;
  bool rotationY = false;
  bool rotationZ = false;
  friend bool operator==(const MotionLocks&, const MotionLocks&) = default;
};

// Thrown for invalid descriptions (a non-positive size, a mesh index out of range, ...). The message
// names the offending field, so the caller can add the object path and log it.
class PhysicsError : public std::invalid_argument {
 public:
  explicit PhysicsError(const std::string& what) : std::invalid_argument(what) {}
};

}  // namespace quelmo::physics
