#pragma once

// Replicates an object's world position and rotation through its networked view's state stream (list it
// in the view's `observed`). The owner hands over, each frame, the velocity and turn speed it moves at
// (setSynchronizedValues); they travel with the pose. Every other peer moves its copy towards where
// the owner is now (the streamed pose carried forward by the velocity and turn speed over the time
// since it was sent), at the synchronised speed and turn speed, and faster when it lags behind, so an
// error closes within about one stream interval. A copy further off than `teleportDistance` jumps.
//
// Record, in this order: position (vector) if synchronizePosition, rotation if synchronizeRotation,
// velocity (vector) and turn speed (float) if synchronizeValues. Both sides read the same template.

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/net/state_stream.h"

namespace quelmo::net {

class TransformView : public Behaviour, public StreamObserver {
 public:
  static constexpr const char* kTypeName = "TransformView";
  static void reflect(TypeBuilder<TransformView>& t);

  // --- fields ---
  bool synchronizePosition = true;
  bool synchronizeRotation = true;
  bool synchronizeValues = true;    // the velocity and turn speed handed over by the owner
  float teleportDistance = 5;       // units: a copy further off than this jumps to the pose
  float extrapolationLimit = 0.5f;  // seconds: the longest the pose is carried forward

  // The owner's velocity (world units per second) and turn speed (degrees per second about the
  // object's up axis, negative: turning left), sent with the next record.
  void setSynchronizedValues(quelmo::Vec3 velocity, float turnSpeed);
  // On the owner, what was handed over; on a copy, what the last record carried.
  quelmo::Vec3 synchronizedVelocity() const { return velocity_; }
  float synchronizedTurnSpeed() const { return turnSpeed_; }
  // A copy has received at least one record.
  bool hasReceived() const { return received_; }
  // Where the copy heads for at room time `now`: the streamed pose carried forward.
  quelmo::Vec3 targetPosition(double now) const;
  quelmo::Quat targetRotation(double now) const;

  void onSerializeState(StateStream& stream) override;
  void onFrame() override;

 private:
  float lagAt(double now) const;
  NetworkView* view();

  Ref<NetworkView> view_;
  bool received_ = false;
  quelmo::Vec3 streamedPosition_{0};
  quelmo::Quat streamedRotation_{1, 0, 0, 0};
  quelmo::Vec3 velocity_{0};
  float turnSpeed_ = 0;
  double sendTime_ = 0;
};

}  // namespace quelmo::net
