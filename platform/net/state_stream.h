#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/net/pose_quantiser.h"
#include "protocol/wire_value.h"

namespace quelmo::net {

// A state stream record that does not read back as it was written; the engine logs it against the
// observer and drops the rest of the record.
class StreamError : public std::runtime_error {
 public:
  explicit StreamError(const std::string& what) : std::runtime_error(what) {}
};

// One record of a networked view's state stream. The owner's observers push values in their own order
// (writing); on every other peer the same observers pop them in the same order (reading). Slots hold
// bool, int, float, string, vector or rotation; a record holds at most 32 of them.
class StateStream {
 public:
  // A record to fill (the owner, at the stream's send rate).
  StateStream(uint32_t viewId, double now);
  // A record received: the values in slot order and the time the owner sent them.
  StateStream(uint32_t viewId, uint32_t sender, double sendTime, std::vector<protocol::WireValue> values);

  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }
  uint32_t viewId() const { return viewId_; }
  // The actor that sent the record (reading); 0 while writing.
  uint32_t sender() const { return sender_; }
  // Seconds on the room clock: when the owner sent this record (reading), or now (writing).
  double sendTime() const { return sendTime_; }

  void write(bool v) { push(v); }
  void write(int32_t v) { push(v); }
  void write(float v) { push(v); }
  void write(std::string v) { push(std::move(v)); }
  void write(quelmo::Vec3 v) { push(protocol::Vec3{v.x, v.y, v.z}); }
  void write(quelmo::Quat q) { push(protocol::Quat{q.x, q.y, q.z, q.w}); }

  // The next value, which must be of type T (an int is read as a float too). Throws StreamError naming
  // the slot and both types, or when the record has no values left.
  template <class T>
  T read();

  // Poses (a position and a rotation together) travel as the view says: as a vector and a rotation, or
  // quantised in the view's box as one packed pose (pose_quantiser.h). Observers that stream a pose
  // write and read it through these, so content picks the encoding per view.
  void setPoseBox(std::optional<PoseBox> box) { poseBox_ = box; }
  bool quantisesPoses() const { return poseBox_.has_value(); }
  void writePose(quelmo::Vec3 position, quelmo::Quat rotation);
  // Throws StreamError as read() does.
  void readPose(quelmo::Vec3& position, quelmo::Quat& rotation);
  void serializePose(quelmo::Vec3& position, quelmo::Quat& rotation) {
    if (writing_) {
      writePose(position, rotation);
    } else {
      readPose(position, rotation);
    }
  }

  // Writes `value` when writing, else reads into it: one function serves both sides.
  template <class T>
  void serialize(T& value) {
    if (writing_) {
      write(value);
    } else {
      value = read<T>();
    }
  }

  // Values not read yet (reading), or written so far (writing).
  size_t remaining() const { return values_.size() - next_; }
  const std::vector<protocol::WireValue>& values() const { return values_; }
  std::vector<protocol::WireValue> takeValues() { return std::move(values_); }

 private:
  void push(protocol::WireValue v);
  const protocol::WireValue& pop(protocol::ValueKind want);

  uint32_t viewId_;
  uint32_t sender_ = 0;
  double sendTime_;
  bool writing_;
  std::vector<protocol::WireValue> values_;
  size_t next_ = 0;
  std::optional<PoseBox> poseBox_;
};

template <>
bool StateStream::read<bool>();
template <>
int32_t StateStream::read<int32_t>();
template <>
float StateStream::read<float>();
template <>
std::string StateStream::read<std::string>();
template <>
quelmo::Vec3 StateStream::read<quelmo::Vec3>();
template <>
quelmo::Quat StateStream::read<quelmo::Quat>();

// A component whose state a networked view streams (listed in the view's `observed`). Inherit it beside
// Behaviour; the engine calls onSerializeState on the owner at the stream's send rate and on every
// other peer for each record that arrives, in the view's order of observers.
class StreamObserver {
 public:
  virtual ~StreamObserver() = default;
  virtual void onSerializeState(StateStream& stream) = 0;
};

}  // namespace quelmo::net
