/*
 * Fills or reads back one record of typed values, in the mode fixed by the constructor used.
 * Writes go through push and reads through pop, which check mode, size and kind before the read
 * specialisations unwrap the value. Slots are consumed strictly in order, so a reader must mirror
 * the writer's sequence, including whether a pose box is set.
 */
#include "platform/net/state_stream.h"

#include "protocol/limits.h"

namespace quelmo::net {

using protocol::ValueKind;
using protocol::WireValue;

StateStream::StateStream(uint32_t viewId, double now) : viewId_(viewId), sendTime_(now), writing_(true) {}

StateStream::StateStream(uint32_t viewId, uint32_t sender, double sendTime, std::vector<WireValue> values)
    : viewId_(viewId), sender_(sender), sendTime_(sendTime), writing_(false), values_(std::move(values)) {}

void StateStream::push(WireValue v) {
  if (!writing_)
    throw StreamError("state stream of view " + std::to_string(viewId_) + ": written while reading");
  // Checked before adding, so a refused value leaves the record unchanged.
  if (values_.size() == protocol::kMaxStateValues) {
    throw StreamError("state stream of view " + std::to_string(viewId_) + ": more than " +
                      std::to_string(protocol::kMaxStateValues) + " values");
  }
  values_.push_back(std::move(v));
}

// Returns a reference into values_, not a copy. The cursor moves only after all checks pass, so a
// failed read leaves the slot unread.
const WireValue& StateStream::pop(ValueKind want) {
  const std::string where = "state stream of view " + std::to_string(viewId_);
  if (writing_) throw StreamError(where + ": read while writing");
  if (next_ >= values_.size()) {
    throw StreamError(where + ": read past the end (the record has " + std::to_string(values_.size()) +
                      " values)");
  }
  const WireValue& v = values_[next_];
  const ValueKind got = protocol::kindOf(v);
  // An int may stand in for a float, but not the other way round.
  if (got != want && !(want == ValueKind::Float && got == ValueKind::Int32)) {
    throw StreamError(where + ": value " + std::to_string(next_ + 1) + " is " +
                      std::string(protocol::valueKindName(got)) + ", not " +
                      std::string(protocol::valueKindName(want)));
  }
  ++next_;
  return v;
}

// A pose takes one slot with a box and two without, which counts towards the record's limit.
void StateStream::writePose(quelmo::Vec3 position, quelmo::Quat rotation) {
  if (poseBox_) {
    push(packPose(*poseBox_, position, rotation));
    return;
  }
  write(position);
  write(rotation);
}

void StateStream::readPose(quelmo::Vec3& position, quelmo::Quat& rotation) {
  if (poseBox_) {
    unpackPose(*poseBox_, std::get<protocol::PackedPose>(pop(ValueKind::PackedPose)), position, rotation);
    return;
  }
  // Same order as writePose. If reading the rotation throws, position has already been replaced.
  position = read<quelmo::Vec3>();
  rotation = read<quelmo::Quat>();
}

template <>
bool StateStream::read<bool>() {
  return std::get<bool>(pop(ValueKind::Bool));
}

template <>
int32_t StateStream::read<int32_t>() {
  return std::get<int32_t>(pop(ValueKind::Int32));
}

template <>
float StateStream::read<float>() {
  // pop lets an int through here, and std::get<float> would throw on it, so that case is converted
  // first: 3 becomes 3.0f.
  const WireValue& v = pop(ValueKind::Float);
  if (const int32_t* i = std::get_if<int32_t>(&v)) return static_cast<float>(*i);
  return std::get<float>(v);
}

template <>
std::string StateStream::read<std::string>() {
  return std::get<std::string>(pop(ValueKind::String));
}

template <>
quelmo::Vec3 StateStream::read<quelmo::Vec3>() {
  const auto& v = std::get<protocol::Vec3>(pop(ValueKind::Vec3));
  return quelmo::Vec3(v.x, v.y, v.z);
}

template <>
quelmo::Quat StateStream::read<quelmo::Quat>() {
  const auto& q = std::get<protocol::Quat>(pop(ValueKind::Quat));
  // This constructor takes w first, while the wire struct is filled x, y, z, w.
  return quelmo::Quat(q.w, q.x, q.y, q.z);
}

}  // namespace quelmo::net
