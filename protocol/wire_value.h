#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// The values that remote calls and state streams carry. This is the one list of them: the engine's own
// Value type maps onto WireValue kind by kind, and adding a kind here is a protocol version change.
namespace quelmo::protocol {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A rotation as a unit quaternion (x, y, z, w).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const Quat&, const Quat&) = default;
};

// A scene object named by the id of its networked view; 0 is "no object".
struct ViewRef {
  uint32_t viewId = 0;
  friend bool operator==(const ViewRef&, const ViewRef&) = default;
};

// A position and rotation packed into 11 bytes by the sender (the engine's pose quantiser reads
// them): the wire carries the bytes as they are, so a slot of this kind is 12 bytes with its tag.
struct PackedPose {
  static constexpr size_t kBytes = 11;
  std::array<uint8_t, kBytes> bytes{};
  friend bool operator==(const PackedPose&, const PackedPose&) = default;
};

// The wire tag of each kind equals its index in WireValue.
enum class ValueKind : uint8_t { None, Bool, Int32, Float, String, Vec3, Quat, ViewRef, PackedPose };
inline constexpr uint8_t kValueKindCount = 9;

using WireValue =
    std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Quat, ViewRef, PackedPose>;
static_assert(std::variant_size_v<WireValue> == kValueKindCount);

inline ValueKind kindOf(const WireValue& value) {
  return static_cast<ValueKind>(value.index());
}

// "none", "bool", "int32", "float", "string", "vec3", "quaternion", "object", "packed pose".
std::string_view valueKindName(ValueKind kind);

}  // namespace quelmo::protocol
