#pragma once

// Replicates a rigid body simulated by its owner. The owner streams position, velocity, rotation and
// angular velocity (a quantised view: the pose packed, then the two velocities); every other peer keeps the last 20 states and shows the body
// m_InterpolationBackTime behind the room clock, interpolated between the states around that moment,
// or extrapolated from the newest for at most m_ExtrapolationLimit, after which local physics has it.

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/net/state_stream.h"
#include "world/rigidbody_state_buffer.h"

class NetworkRigidbody : public quelmo::Behaviour, public quelmo::net::StreamObserver {
 public:
  static constexpr const char* kTypeName = "NetworkRigidbody";
  static void reflect(quelmo::TypeBuilder<NetworkRigidbody>& t);

  double m_InterpolationBackTime = 0.1;
  double m_ExtrapolationLimit = 0.5;

  const quelmo::world::RigidbodyStateBuffer& buffer() const { return buffer_; }

  void onSerializeState(quelmo::net::StateStream& stream) override;
  void onFrame() override;

 private:
  quelmo::world::RigidbodyStateBuffer buffer_;
};
