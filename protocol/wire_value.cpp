/*
 * Maps value kinds to fixed names, returned as views of string literals that stay valid for the
 * whole run.
 */
#include "protocol/wire_value.h"

namespace quelmo::protocol {

std::string_view valueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::None:
      return "none";
    case ValueKind::Bool:
      return "bool";
    case ValueKind::Int32:
      return "int32";
    case ValueKind::Float:
      return "float";
    case ValueKind::String:
      return "string";
    case ValueKind::Vec3:
      return "vec3";
    case ValueKind::Quat:
      return "quaternion";
    case ValueKind::ViewRef:
      return "object";
    case ValueKind::PackedPose:
      return "packed pose";
  }
  // Reached by a number outside the enum, such as 9 cast to ValueKind.
  return "unknown";
}

}  // namespace quelmo::protocol
