/*
 * Carries an object's pose and its handed-in velocities through a state stream, and moves the
 * receiving copies between records. onSerializeState runs on both sides: it writes the live
 * transform on the sender and stores the record in the streamed fields on a receiver. onFrame then
 * recomputes a target from those fields and steps the transform towards it, so a new record simply
 * bends the course. The write and read branches must keep the same field order.
 */
#include "platform/net/transform_view.h"

#include <algorithm>
#include <cmath>

#include "platform/net/net_system.h"

namespace quelmo::net {

void TransformView::reflect(TypeBuilder<TransformView>& t) {
  t.field("synchronizePosition", &TransformView::synchronizePosition);
  t.field("synchronizeRotation", &TransformView::synchronizeRotation);
  t.field("synchronizeValues", &TransformView::synchronizeValues);
  t.field("teleportDistance", &TransformView::teleportDistance);
  t.field("extrapolationLimit", &TransformView::extrapolationLimit);
}

void TransformView::setSynchronizedValues(quelmo::Vec3 velocity, float turnSpeed) {
  velocity_ = velocity;
  turnSpeed_ = turnSpeed;
}

NetworkView* TransformView::view() {
  // Looked up again while the reference is empty, so a view that appears later is still found.
  if (!view_) view_ = object().getComponentInParent<NetworkView>();
  return view_.get();
}

float TransformView::lagAt(double now) const {
  if (!synchronizeValues) return 0;
  // With the default limit, a record sent at 10.0 gives 0.2 at time 10.2 and 0.5 at time 11.0. A
  // send time ahead of the local clock gives 0, and the inner max keeps the upper bound from
  // dropping below the lower one, which std::clamp does not allow.
  return std::clamp(static_cast<float>(now - sendTime_), 0.0f, std::max(0.0f, extrapolationLimit));
}

quelmo::Vec3 TransformView::targetPosition(double now) const {
  return streamedPosition_ + velocity_ * lagAt(now);
}

quelmo::Quat TransformView::targetRotation(double now) const {
  // The turn is multiplied on the right, so it acts about the object's own up axis even when the
  // object is tilted.
  return streamedRotation_ * angleAxis(turnSpeed_ * lagAt(now), kVecUp);
}

void TransformView::onSerializeState(StateStream& stream) {
  Transform& t = transform();
  if (stream.isWriting()) {
    if (synchronizePosition) stream.write(t.position());
    if (synchronizeRotation) stream.write(t.rotation());
    if (synchronizeValues) {
      stream.write(velocity_);
      stream.write(turnSpeed_);
    }
    return;
  }
  // All of the record first: one that does not read back leaves the copy as it was.
  quelmo::Vec3 position = streamedPosition_;
  quelmo::Quat rotation = streamedRotation_;
  quelmo::Vec3 velocity{0};
  float turnSpeed = 0;
  if (synchronizePosition) position = stream.read<quelmo::Vec3>();
  if (synchronizeRotation) rotation = stream.read<quelmo::Quat>();
  if (synchronizeValues) {
    velocity = stream.read<quelmo::Vec3>();
    turnSpeed = stream.read<float>();
  }
  streamedPosition_ = position;
  streamedRotation_ = glm::normalize(rotation);
  velocity_ = velocity;
  turnSpeed_ = turnSpeed;
  sendTime_ = stream.sendTime();
  if (!received_) {
    // The first record places the copy: it may have been made long after the owner moved it.
    received_ = true;
    if (synchronizePosition) t.setPosition(streamedPosition_);
    if (synchronizeRotation) t.setRotation(streamedRotation_);
  }
}

void TransformView::onFrame() {
  NetworkView* v = view();
  if (v == nullptr || v->isMine() || !received_) return;
  NetSystem& net = netOf(engine());
  const double now = net.time();
  const float dt = deltaTime();
  // Lagging behind by a gap closes at gap x rate: about one stream interval.
  const float rate = static_cast<float>(std::max(1, net.sendRateOnSerialize()));
  Transform& t = transform();
  if (synchronizePosition) {
    const quelmo::Vec3 target = targetPosition(now);
    const quelmo::Vec3 current = t.position();
    const float gap = distance(current, target);
    if (gap > teleportDistance) {
      t.setPosition(target);
    } else {
      // A gap of 1 unit at rate 10 and velocity 4 moves at max(4, 10) = 10 units per second, 0.2
      // units in a 0.02 s frame.
      t.setPosition(moveTowards(current, target, std::max(magnitude(velocity_), gap * rate) * dt));
    }
  }
  if (synchronizeRotation) {
    const quelmo::Quat target = targetRotation(now);
    const quelmo::Quat current = t.rotation();
    const float gap = angleBetween(current, target);
    // The step needs a size without direction, hence the absolute value: turnSpeed_ is negative
    // for left turns.
    t.setRotation(rotateTowards(current, target, std::max(std::abs(turnSpeed_), gap * rate) * dt));
  }
}

}  // namespace quelmo::net
