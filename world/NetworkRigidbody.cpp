/*
 * Sends a body's motion from the writing peer and replays it on the reading ones. onSerializeState
 * either writes the current state or puts a received one, stamped with its send time, into
 * buffer_. onFrame samples that buffer at a moment slightly in the past and applies the result
 * according to its kind.
 */
#include "world/NetworkRigidbody.h"

#include "platform/net/net_system.h"
#include "platform/physics/rigidbody.h"

using quelmo::Quat;
using quelmo::Vec3;
using quelmo::physics::Rigidbody;
using quelmo::world::RigidbodySample;

void NetworkRigidbody::reflect(quelmo::TypeBuilder<NetworkRigidbody>& t) {
  t.field("m_InterpolationBackTime", &NetworkRigidbody::m_InterpolationBackTime);
  t.field("m_ExtrapolationLimit", &NetworkRigidbody::m_ExtrapolationLimit);
}

void NetworkRigidbody::onSerializeState(quelmo::net::StateStream& stream) {
  if (stream.isWriting()) {
    Rigidbody* body = object().getComponent<Rigidbody>();
    const auto& tr = object().transform();
    // Without a Rigidbody zeros are written, so the stream keeps the layout the reader expects.
    const Vec3 velocity = body ? body->velocity() : Vec3(0);
    const Vec3 angularVelocity = body ? body->angularVelocity() : Vec3(0);
    if (stream.quantisesPoses()) {
      stream.writePose(tr.position(), tr.rotation());
      stream.write(velocity);
      stream.write(angularVelocity);
      return;
    }
    // This order must match the reads below, where rotation comes between the two velocities.
    stream.write(tr.position());
    stream.write(velocity);
    stream.write(tr.rotation());
    stream.write(angularVelocity);
    return;
  }
  quelmo::world::RigidbodyState s;
  s.timestamp = stream.sendTime();
  if (stream.quantisesPoses()) {
    stream.readPose(s.pos, s.rot);
    s.velocity = stream.read<Vec3>();
    s.angularVelocity = stream.read<Vec3>();
  } else {
    s.pos = stream.read<Vec3>();
    s.velocity = stream.read<Vec3>();
    s.rot = stream.read<Quat>();
    s.angularVelocity = stream.read<Vec3>();
  }
  if (!buffer_.receive(s)) log().info("State inconsistent");
}

void NetworkRigidbody::onFrame() {
  // With the default 0.1, a room time of 10.0 samples the state at 9.9.
  const double target = quelmo::net::netOf(engine()).time() - m_InterpolationBackTime;
  const RigidbodySample s = buffer_.sample(target, m_ExtrapolationLimit);
  auto& tr = object().transform();
  switch (s.kind) {
    case RigidbodySample::Kind::Interpolated:
      tr.setLocalPositionAndRotation(s.pos, s.rot);
      break;
    case RigidbodySample::Kind::Extrapolated: {
      tr.setPositionAndRotation(s.pos, s.rot);
      if (Rigidbody* body = object().getComponent<Rigidbody>()) {
        // Velocities are set along with the pose so local physics can carry the motion on.
        body->setVelocity(s.velocity);
        body->setAngularVelocity(s.angularVelocity);
      }
      break;
    }
    case RigidbodySample::Kind::None:
      break;
  }
}
