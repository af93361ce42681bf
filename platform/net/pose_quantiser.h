#pragma once

// The quantised pose of a state stream: a position inside a box and a rotation, in 11 bytes (one
// 12-byte slot on the wire with its tag, against 30 for a vector and a rotation as floats).
//
//   position   18 bits an axis, spread evenly over the box: a step is the box's size / 262143
//              (a 512-unit box: 1.95 mm), so a position inside the box comes back within half a step
//              on each axis; one outside comes back on the box's nearest face or edge.
//   rotation   "smallest three": the largest of the four components is left out (the sign of the
//              whole is chosen to make it positive, q and -q being one rotation) and its index kept in
//              2 bits; the other three lie in [-1/sqrt 2, 1/sqrt 2] and take 10 bits each (1022 steps,
//              so 0 is exact and the identity comes back as itself). The angle between a rotation and
//              what comes back is under kRotationErrorDegrees.
//
// Bits, from the first byte's lowest: x, y, z (18 each), index (2), the three components (10 each),
// 2 unused.

#include "platform/core/math.h"
#include "protocol/wire_value.h"

namespace quelmo::net {

struct PoseBox {
  quelmo::Vec3 min{-256.0f};
  quelmo::Vec3 max{256.0f};
  // Each axis has max above min.
  bool valid() const;
  // The largest error of a position inside the box on any one axis: half a step of the widest axis.
  float positionErrorBound() const;
};

inline constexpr int kPoseAxisBits = 18;
inline constexpr int kPoseComponentBits = 10;
inline constexpr float kRotationErrorDegrees = 0.3f;

protocol::PackedPose packPose(const PoseBox& box, quelmo::Vec3 position, quelmo::Quat rotation);
void unpackPose(const PoseBox& box, const protocol::PackedPose& packed, quelmo::Vec3& position, quelmo::Quat& rotation);

}  // namespace quelmo::net
