/*
 * Packs a position and a rotation into a fixed run of bits and restores them. packPose() turns
 * each number into a step count with quantise() and appends it through BitWriter; unpackPose()
 * takes the fields back in the same order with BitReader and expand(). Nothing in the bytes
 * describes the layout or the box, so both sides must use the same box, field order and widths.
 */
#include "platform/net/pose_quantiser.h"

#include <algorithm>
#include <cmath>

namespace quelmo::net {

namespace {

// All 18-bit codes are used, 0 to 262143, so both faces of the box have a code of their own.
constexpr uint32_t kAxisSteps = (1u << kPoseAxisBits) - 1;
// An even number of steps puts 0 on a step.
constexpr uint32_t kComponentSteps = (1u << kPoseComponentBits) - 2;
constexpr float kComponentLimit = 0.70710678f;  // 1 / sqrt 2: the largest a non-largest one can be

class BitWriter {
 public:
  explicit BitWriter(protocol::PackedPose& out) : out_(out) {}
  // Lowest bit first, carrying on inside a partly filled byte: x fills bytes 0 and 1 and two bits
  // of byte 2, and y starts at bit 2 of that byte. Bits are only ever set, so the bytes must start
  // at zero.
  void put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++at_) {
      if ((value >> i) & 1u) out_.bytes[at_ / 8] |= static_cast<uint8_t>(1u << (at_ % 8));
    }
  }

 private:
  protocol::PackedPose& out_;
  int at_ = 0;
};

class BitReader {
 public:
  explicit BitReader(const protocol::PackedPose& in) : in_(in) {}
  uint32_t take(int bits) {
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i, ++at_) value |= uint32_t{(in_.bytes[at_ / 8] >> (at_ % 8)) & 1u} << i;
    return value;
  }

 private:
  const protocol::PackedPose& in_;
  int at_ = 0;
};

// In double: a float's own rounding over a wide box would add to the step's.
uint32_t quantise(float value, float low, float high, uint32_t steps) {
  // NaN and infinity become the middle of the range, since clamping does not remove a NaN and
  // lround has no defined result for one. In a box from -256 to 256, 0 gives 0.5 * 262143 =
  // 131071.5, which rounds to 131072.
  const double mid = (double{low} + high) / 2;
  const double v = std::isfinite(value) ? value : mid;
  const double t = std::clamp((v - low) / (double{high} - low), 0.0, 1.0);
  return static_cast<uint32_t>(std::lround(t * steps));
}

float expand(uint32_t q, float low, float high, uint32_t steps) {
  // Gives the upper end exactly, and also catches the code 1023, which fits in a component's 10
  // bits but lies above its 1022 steps.
  if (q >= steps) return high;
  return static_cast<float>(low + (double{high} - low) * q / steps);
}

}  // namespace

static_assert(3 * kPoseAxisBits + 2 + 3 * kPoseComponentBits <= 8 * protocol::PackedPose::kBytes);

bool PoseBox::valid() const {
  for (int i = 0; i < 3; ++i) {
    if (!(std::isfinite(min[i]) && std::isfinite(max[i]) && max[i] > min[i])) return false;
  }
  return true;
}

float PoseBox::positionErrorBound() const {
  const quelmo::Vec3 size = max - min;
  return std::max({size.x, size.y, size.z}) / static_cast<float>(kAxisSteps) / 2;
}

protocol::PackedPose packPose(const PoseBox& box, quelmo::Vec3 position, quelmo::Quat rotation) {
  protocol::PackedPose out;
  BitWriter bits(out);
  for (int i = 0; i < 3; ++i) bits.put(quantise(position[i], box.min[i], box.max[i], kAxisSteps), kPoseAxisBits);
  // glm keeps (x, y, z, w) in its storage order: index i is the component q[i].
  const float length = glm::length(rotation);
  // A rotation of almost no length, or a non-finite one, cannot be normalised and is sent as the
  // identity.
  quelmo::Quat q = std::isfinite(length) && length > 1e-6f ? rotation / length : quelmo::kQuatIdentity;
  int largest = 0;
  for (int i = 1; i < 4; ++i) {
    // On a tie the lower index stays, so equal components give one fixed choice.
    if (std::abs(q[i]) > std::abs(q[largest])) largest = i;
  }
  if (q[largest] < 0) q = -q;
  bits.put(static_cast<uint32_t>(largest), 2);
  for (int i = 0; i < 4; ++i) {
    if (i != largest) bits.put(quantise(q[i], -kComponentLimit, kComponentLimit, kComponentSteps), kPoseComponentBits);
  }
  return out;
}

void unpackPose(const PoseBox& box, const protocol::PackedPose& packed, quelmo::Vec3& position, quelmo::Quat& rotation) {
  BitReader bits(packed);
  for (int i = 0; i < 3; ++i) position[i] = expand(bits.take(kPoseAxisBits), box.min[i], box.max[i], kAxisSteps);
  const int largest = static_cast<int>(bits.take(2));
  quelmo::Quat q;
  float sum = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    q[i] = expand(bits.take(kPoseComponentBits), -kComponentLimit, kComponentLimit, kComponentSteps);
    sum += q[i] * q[i];
  }
  // Rounding can bring the sum of squares slightly above 1, and the square root of a negative
  // number would be NaN.
  q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
  rotation = glm::normalize(q);
}

}  // namespace quelmo::net
